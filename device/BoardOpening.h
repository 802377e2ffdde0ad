// Finding and opening a board: the serial numbers the driver lists, the bridge configured for
// synchronous FIFO transfers, the open handshake, and whether an open handle still reaches its board.
#pragma once

#include "device/ftd2xx.h"

#include <string>
#include <vector>

namespace quorin {

// The serial numbers of the attached boards, in the driver's order. `status` is the driver's last
// answer; when it is not FT_OK the list is empty.
std::vector<std::string> listSerials(FT_STATUS& status);

// The bridge's configuration for synchronous FIFO transfers; the handshake decides whether it took.
void configureBridge(FT_HANDLE handle);

// The board proves it is there by answering the parameter request within bounds::handshakeWindow;
// only the arrival of bytes counts. Each driver call's status goes to `status`.
bool boardAnswers(FT_HANDLE handle, FT_STATUS& status);

// False once the handle's board has gone (unplugged, reset, or the handle closed). Never waits and
// takes nothing from the receive queue; not while an acquisition loop owns the handle.
bool boardReachable(FT_HANDLE handle);

} // namespace quorin
