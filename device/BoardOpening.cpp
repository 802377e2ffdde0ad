#include "device/BoardOpening.h"

#include "device/Bounds.h"
#include "device/CommandFrames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace quorin {

std::vector<std::string> listSerials(FT_STATUS& status) {
    DWORD count = 0;
    status = FT_CreateDeviceInfoList(&count);
    if (status != FT_OK || count == 0)
        return {};
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    status = FT_GetDeviceInfoList(nodes.data(), &count);
    if (status != FT_OK)
        return {};
    std::vector<std::string> serials;
    for (DWORD i = 0; i < std::min<DWORD>(count, static_cast<DWORD>(nodes.size())); ++i) {
        const char* serial = nodes[i].SerialNumber;
        serials.emplace_back(serial, strnlen(serial, sizeof nodes[i].SerialNumber));
    }
    return serials;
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
        const DWORD length = std::min<DWORD>(queued, reply.size());
        DWORD returned = 0;
        status = FT_Read(handle, reply.data(), length, &returned);
        if (queued != 0)
            return true;
        std::this_thread::sleep_for(bounds::handshakeWindow / bounds::handshakeAttempts);
    }
    return false;
}

bool boardReachable(FT_HANDLE handle) {
    DWORD queued = 0, transmitQueued = 0, events = 0;
    return FT_GetStatus(handle, &queued, &transmitQueued, &events) == FT_OK;
}

} // namespace quorin
