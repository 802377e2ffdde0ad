// The two ways a line of values is written, for formatCommaTerminated to choose between and for the
// tests that hold each to the texts QTextStream writes.
#pragma once

#include <cstdint>
#include <span>

namespace quorin::linePaths {

// Any processor.
char* commaTerminatedPortable(char* out, std::span<const double> values);
char* commaTerminatedPortable(char* out, std::span<const std::uint32_t> values);

// Eight values at a time with 512-bit vector instructions; call these only where wideAvailable()
// holds. A group of eight is written whole when every double in it is 0 or lies in [1, 1e5) clear of a
// rounding boundary, or every code is below 10^7; any other group goes to the portable path.
bool wideAvailable();
char* commaTerminatedWide(char* out, std::span<const double> values);
char* commaTerminatedWide(char* out, std::span<const std::uint32_t> values);

} // namespace quorin::linePaths
