#include "device/BoardRestore.h"

#include "device/BoardOpening.h"
#include "device/CommandFrames.h"

namespace quorin {

Restoration restoreBoard(const std::string& serial, const AppliedConfiguration& remembered,
                         FT_STATUS& status) {
    Restoration result;
    FT_HANDLE handle = nullptr;
    status = FT_OpenEx(serial.c_str(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
    if (status != FT_OK)
        return result;
    status = FT_ResetDevice(handle);
    configureBridge(handle);
    auto giveUp = [&] {
        FT_Close(handle);
        return result;
    };
    if (!boardAnswers(handle, status))
        return giveUp();
    for (const Bytes& packet : remembered.packets())
        if (sendConfiguration(handle, packet, status) != FT_OK)
            return giveUp(); // gone again: the next look finds out when it is back

    const ReadBack readBack = readParameterBlock(handle, status);
    if (readBack.outcome != ReadBackOutcome::Complete && status != FT_OK)
        return giveUp();
    result.back = true;
    result.handle = handle;
    result.readBack = readBack.outcome;
    if (readBack.outcome == ReadBackOutcome::Complete)
        result.differences = remembered.differencesFrom(readBack.block);
    return result;
}

} // namespace quorin
