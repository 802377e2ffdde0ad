// Process-wide values of the run: the open board and the capture flags.
// GUI-thread values are plain; the values the acquisition thread reads are atomic.
#pragma once

#include "device/ftd2xx.h"

#include <atomic>

extern FT_HANDLE deviceHandle;
extern FT_STATUS lastStatus;
extern bool deviceOpen;
extern bool captureRunning;
extern std::atomic<bool> acquisitionRunning; // loop flag of the acquisition thread
