// Every pause, time-out and wait bound of the program, in one place.
#pragma once

#include <algorithm>
#include <chrono>

namespace quorin::bounds {
using namespace std::chrono_literals;

// Board protocol.
inline constexpr auto configurationPause = 100ms; // between a configuration packet and the apply command
inline constexpr unsigned openReadTimeoutMs = 2000;
inline constexpr unsigned openWriteTimeoutMs = 1000;
inline constexpr unsigned captureTimeoutMs = 1000; // read and write time-outs of a capture and a read-back
inline constexpr int handshakeAttempts = 10;
// How long the open handshake waits for the board's answer, spread over its attempts: longer than a
// scheduling hiccup of a loaded machine and many latency periods of a real bridge.
inline constexpr auto handshakeWindow = 150ms;

// Acquisition.
inline constexpr auto framePause = 30ms; // from each frame's arrival to the next request
// A frame that has not arrived within the silence bound is requested again and the operator is told.
// The bound follows the frame period the board was last given: this many periods, never below the minimum.
inline constexpr auto blockSilenceMinimum = 1s;
inline constexpr int blockSilencePeriods = 3;
// The silence bound of a board whose longest frame period is `period` (zero: not known).
constexpr std::chrono::microseconds frameSilenceBound(std::chrono::microseconds period) {
    return std::max<std::chrono::microseconds>(blockSilenceMinimum, blockSilencePeriods * period);
}
inline constexpr auto blockPollBackoff = 1ms;    // between polls, for a backend without receive notification
inline constexpr auto acquisitionStopBound = 5s; // longest a stop waits for the loop
// A script waits for its next frame this many silence bounds (the frame is requested again after each).
inline constexpr int scriptFrameWaitSilences = 3;

// Developer window.
inline constexpr auto parameterReadBackTimeout = 2s;
inline constexpr auto parameterPollBackoff = 1ms; // sleep between polls of an empty receive queue

// Main window.
inline constexpr auto splashDuration = 1000ms;
inline constexpr auto captureButtonLock = 1000ms;
// How often the station looks whether an idle open board still answers the driver, and whether a lost
// board is listed again.
inline constexpr auto boardWatchInterval = 1000ms;

// Recording files.
inline constexpr auto recordingCloseBound = 10s; // longest a closing HDF5 writer spends on its queue

// Real boards (libftdi backend).
inline constexpr unsigned ftdiDefaultTimeoutMs = 5000;  // libftdi's own, in force until the program sets one
inline constexpr unsigned ftdiLongestTimeoutMs = 30000; // 0 ("wait forever") and longer are capped here
inline constexpr auto ftdiReaderStopMargin = 500ms;     // close waits one USB read time-out plus this
inline constexpr unsigned char ftdiLatencyTimerMs = 2;  // the bridge flushes a short packet this often

} // namespace quorin::bounds
