// Quorin Station on real boards.
#include "device/ftdi/RealBoardBackend.h"
#include "app/Station.h"

int main(int argc, char** argv) {
    return quorin::runQuorinStation(argc, argv, quorin::driver::makeRealBoardBackend());
}
