// Every configuration the station gives the board goes through here: sent, applied and, once the
// board has taken it, remembered in the order applied (device/AppliedConfiguration.h), with what the
// loop needs of it: a timing packet's frame period (runstate/FramePeriod.h) and an ADC packet's
// integration time (runstate/IntegrationTime.h).
#pragma once

#include "device/AppliedConfiguration.h"
#include "device/ftd2xx.h"

#include <cstdint>
#include <span>

namespace quorin {

// What the open board was given; GUI thread.
extern AppliedConfiguration appliedConfiguration;

// sendConfiguration, and on success the packet is remembered as applied. Returns the first failure.
FT_STATUS applyConfiguration(FT_HANDLE handle, std::span<const std::uint8_t> packet, FT_STATUS& status);

} // namespace quorin
