/*
 * Wraps the D2XX driver to list attached boards and to open one by serial number. Opening resets
 * the device, configures the bridge for synchronous FIFO and waits for the board to answer a
 * parameter request. The status out-parameter holds the driver's answer from the last call made.
 * On every failed open, the handle is closed again or was never opened.
 */
#include "device/BoardOpening.h"

#include "device/Bounds.h"
#include "device/CommandFrames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <utility>

namespace quorin {

std::vector<AttachedBoard> listBoards(FT_STATUS& status) {
    DWORD count = 0;
    status = FT_CreateDeviceInfoList(&count);
    if (status != FT_OK || count == 0)
        return {};
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    status = FT_GetDeviceInfoList(nodes.data(), &count);
    if (status != FT_OK)
        return {};
    std::vector<AttachedBoard> boards;
    // The bound is taken over both counts, in case the second driver call reports a different
    // count from the vector's size.
    for (DWORD i = 0; i < std::min<DWORD>(count, static_cast<DWORD>(nodes.size())); ++i) {
        const FT_DEVICE_LIST_INFO_NODE& node = nodes[i];
        // strnlen keeps a field that fills its whole array, without a terminator, inside that
        // array.
        boards.push_back({{node.SerialNumber, strnlen(node.SerialNumber, sizeof node.SerialNumber)},
                          {node.Description, strnlen(node.Description, sizeof node.Description)}});
    }
    return boards;
}

std::vector<std::string> listSerials(FT_STATUS& status) {
    std::vector<std::string> serials;
    for (AttachedBoard& board : listBoards(status))
        serials.push_back(std::move(board.serial));
    return serials;
}

OpenedBoard openBoard(const std::string& serial, FT_STATUS& status, const ConsoleLines& console) {
    const auto say = [&console](const std::string& line) {
        if (console)
            console(line);
    };
    say("snid:" + serial);
    FT_HANDLE handle = nullptr;
    status = FT_OpenEx(serial.c_str(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
    say(std::to_string(status));
    if (status != FT_OK)
        return {Opening::CannotOpen, nullptr};
    status = FT_ResetDevice(handle);
    say("snid:" + std::to_string(status));
    // The results of the configuration calls are not checked; the handshake that follows shows
    // whether the board works.
    configureBridge(handle);
    if (!boardAnswers(handle, status)) {
        // The handle is closed on a silent board, so the caller gets nothing to close.
        FT_Close(handle);
        return {Opening::NoReply, nullptr};
    }
    return {Opening::Opened, handle};
}

void configureBridge(FT_HANDLE handle) {
    FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
    FT_SetBitMode(handle, FT_BITMODE_RESET, FT_BITMODE_SYNC_FIFO);
    FT_SetUSBParameters(handle, 65536, 65536);
    FT_SetFlowControl(handle, FT_FLOW_RTS_CTS, 0, 0);
    FT_SetTimeouts(handle, bounds::openReadTimeoutMs, bounds::openWriteTimeoutMs);
}

bool boardAnswers(FT_HANDLE handle, FT_STATUS& status) {
    sendFrame(handle, parameterRequest(), status);
    std::array<unsigned char, 256> reply{};
    for (int attempt = 0; attempt < bounds::handshakeAttempts; ++attempt) {
        DWORD queued = 0, transmitQueued = 0, events = 0;
        status = FT_GetStatus(handle, &queued, &transmitQueued, &events);
        // At most 256 queued bytes are read, which drains the reply so it is not left in the
        // receive queue.
        const DWORD length = std::min<DWORD>(queued, reply.size());
        DWORD returned = 0;
        status = FT_Read(handle, reply.data(), length, &returned);
        // Any queued byte counts as the answer, whatever its content and whatever the read's
        // status.
        if (queued != 0)
            return true;
        // The wait between attempts is 150 ms / 10 = 15 ms, so about 150 ms in all.
        std::this_thread::sleep_for(bounds::handshakeWindow / bounds::handshakeAttempts);
    }
    return false;
}

bool boardReachable(FT_HANDLE handle) {
    DWORD queued = 0, transmitQueued = 0, events = 0;
    return FT_GetStatus(handle, &queued, &transmitQueued, &events) == FT_OK;
}

} // namespace quorin
