/*
 * Sends a configuration packet and, only when the driver accepts it, remembers it in
 * appliedConfiguration and passes on what the loop reads: an ADC packet's INT0 in microseconds, or
 * a GOA or SCAN packet's total period.
 */
#include "runstate/AppliedToBoard.h"

#include "device/CommandFrames.h"
#include "device/TimingPackets.h"
#include "runstate/FramePeriod.h"
#include "runstate/IntegrationTime.h"

namespace quorin {

AppliedConfiguration appliedConfiguration;

FT_STATUS applyConfiguration(FT_HANDLE handle, std::span<const std::uint8_t> packet, FT_STATUS& status) {
    const FT_STATUS result = sendConfiguration(handle, packet, status);
    if (result != FT_OK)
        return result;
    appliedConfiguration.note(packet);
    // Byte 3 limits each update to the kind of packet just sent, so an older remembered packet is
    // not noted again.
    if (const auto adc = appliedConfiguration.adc(); adc && packet[3] == packetType::adc)
        noteIntegrationTime(static_cast<int>(adc->int0Ticks / ticksPerMicrosecond));
    if (const auto goa = appliedConfiguration.goaWords(); goa && packet[3] == packetType::goa)
        noteFramePeriod(BoardMode::Goa, (*goa)[goaTotalPeriodIndex]);
    if (const auto scan = appliedConfiguration.scanWords(); scan && packet[3] == packetType::scan)
        noteFramePeriod(BoardMode::Scan, scan->back());
    return result;
}

} // namespace quorin
