// Finding and opening a board: the serial numbers the driver lists, the bridge configured for
// synchronous FIFO transfers, the open handshake, and whether an open handle still reaches its board.
#pragma once

#include "device/ftd2xx.h"

#include <functional>
#include <string>
#include <vector>

namespace quorin {

struct AttachedBoard {
    std::string serial;
    std::string description;
};

// The attached boards, in the driver's order. `status` is the driver's last answer; when it is not
// FT_OK the list is empty.
std::vector<AttachedBoard> listBoards(FT_STATUS& status);
// Their serial numbers alone.
std::vector<std::string> listSerials(FT_STATUS& status);

// Opening a board by serial number: the bridge reset and configured, and the handshake answered.
enum class Opening { Opened, CannotOpen, NoReply };
struct OpenedBoard {
    Opening outcome = Opening::CannotOpen;
    FT_HANDLE handle = nullptr; // the open handle when Opened; otherwise nothing is left open
};
// `console` gets the opening's diagnostic lines as the station writes them to standard output: the
// serial number ("snid:QS2024A001"), the open's status, the reset's status ("snid:0").
using ConsoleLines = std::function<void(const std::string& line)>;
OpenedBoard openBoard(const std::string& serial, FT_STATUS& status, const ConsoleLines& console = {});

// The bridge's configuration for synchronous FIFO transfers; the handshake decides whether it took.
void configureBridge(FT_HANDLE handle);

// The board proves it is there by answering the parameter request within bounds::handshakeWindow;
// only the arrival of bytes counts. Each driver call's status goes to `status`.
bool boardAnswers(FT_HANDLE handle, FT_STATUS& status);

// False once the handle's board has gone (unplugged, reset, or the handle closed). Never waits and
// takes nothing from the receive queue; not while an acquisition loop owns the handle.
bool boardReachable(FT_HANDLE handle);

} // namespace quorin
