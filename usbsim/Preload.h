// The umockdev preload library, which lets a process see the emulated bus: it must be loaded when
// the process starts, so a program that emulates the bus for itself starts again with it.
#pragma once

#include <string>

namespace quorin::usbsim {

inline constexpr const char* preloadLibrary = "libumockdev-preload.so.0";

// Whether the preload library is in this process.
bool preloaded();
// LD_PRELOAD for a child process: the preload library after what `current` preloads already (a
// sanitizer runtime must stay first).
std::string preloadWith(const char* current);
// Starts this program again with the preload library; returns only when that fails.
void restartPreloaded(char** argv);

} // namespace quorin::usbsim
