/*
 * Forwards each of the station's old queries to the board session held in one file-local pointer,
 * and answers as if nothing were open while that pointer is null.
 */
#include "runstate/ProcessState.h"

#include "session/BoardSession.h"

namespace {
quorin::BoardSession* station = nullptr; // GUI thread
} // namespace

void setStationBoard(quorin::BoardSession* board) {
    station = board;
}

quorin::BoardSession* stationBoard() {
    return station;
}

FT_HANDLE deviceHandle() {
    return station ? station->handle() : nullptr;
}

FT_STATUS lastStatus() {
    return station ? station->lastStatus() : FT_OK;
}

bool deviceOpen() {
    return station && station->isOpen();
}

bool captureRunning() {
    return station && station->captureRunning();
}

bool acquisitionRunning() {
    // Without a session this reads true, unlike the other flags.
    return !station || station->capture().loopWanted();
}
