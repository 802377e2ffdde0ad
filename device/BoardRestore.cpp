/*
 * Reopens a lost board, resends the remembered packets in order and reads back its parameter
 * block. Any failed open or failed send closes the handle and leaves back false.
 */
#include "device/BoardRestore.h"

#include "device/BoardOpening.h"
#include "device/CommandFrames.h"

namespace quorin {

Restoration restoreBoard(const std::string& serial, const AppliedConfiguration& remembered,
                         FT_STATUS& status) {
    Restoration result;
    const OpenedBoard opened = openBoard(serial, status);
    if (opened.outcome != Opening::Opened)
        return result;
    FT_HANDLE handle = opened.handle;
    auto giveUp = [&] {
        FT_Close(handle);
        return result;
    };
    for (const Bytes& packet : remembered.packets())
        if (sendConfiguration(handle, packet, status) != FT_OK)
            return giveUp(); // gone again: the next look finds out when it is back

    const ReadBack readBack = readParameterBlock(handle, status);
    // An incomplete read-back with status FT_OK still counts as back, and only a driver error
    // gives up.
    if (readBack.outcome != ReadBackOutcome::Complete && status != FT_OK)
        return giveUp();
    result.back = true;
    result.handle = handle;
    result.readBack = readBack.outcome;
    if (readBack.outcome == ReadBackOutcome::Complete) {
        result.block = readBack.block;
        result.differences = remembered.differencesFrom(readBack.block);
    }
    return result;
}

} // namespace quorin
