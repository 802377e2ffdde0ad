#include "runstate/ProcessState.h"

FT_HANDLE deviceHandle = nullptr;
FT_STATUS lastStatus = FT_OK;
bool deviceOpen = false;
bool captureRunning = false;
std::atomic<bool> acquisitionRunning{true};
