// A captured frame's samples as currents in nA, single precision: what the recording files store.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <span>

namespace quorin {

// `currents` holds frame::pixelCount values; each is currentValue of its sample rounded to float.
void frameCurrents(const CapturedFrame& frame, std::span<float> currents);

// The same, one sample at a time through currentValue: the reference of the fast path above, which
// gives the same bits.
void frameCurrentsReference(const CapturedFrame& frame, std::span<float> currents);

} // namespace quorin
