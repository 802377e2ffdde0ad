// The main window's board under the names the station has always used: thin views of the station's
// board session (session/BoardSession.h), which owns every value. Only the windows read them; the
// pipeline, the tool and other sessions never do.
#pragma once

#include "device/ftd2xx.h"

namespace quorin {
class BoardSession;
}

// The station's board session, set by the main window for its lifetime; null without one.
void setStationBoard(quorin::BoardSession* board);
quorin::BoardSession* stationBoard();

FT_HANDLE deviceHandle();  // the open board's handle; null while none is open
FT_STATUS lastStatus();    // the status of the session's last driver call
bool deviceOpen();         // a board is open
bool captureRunning();     // its capture runs (or is stopping)
bool acquisitionRunning(); // the loop flag of its capture
