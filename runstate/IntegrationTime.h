// The integration time INT0 the board was last given, for the currents of the published frames. It is
// noted when an ADC packet reached the board (applyConfiguration) and when the board reads it back;
// recordings and references keep taking theirs from the developer window's field as they are armed.
#pragma once

namespace quorin {

// µs: what the station assumes before the board was given one, and in place of a time of 0.
inline constexpr int defaultIntegrationTime = 180;

// Any thread. Zero or less is no integration time: the default is assumed again.
void noteIntegrationTime(int microseconds);

// The last noted, or the default.
int integrationTimeInForce();

} // namespace quorin
