// What a recording file says about the board and the program that made it (session/RecordingDescription
// fills it from what the board holds); the HDF5 writer stores it as attributes beside the frames. A
// setting the board's holding of which is not known is left empty, and the file leaves it out.
#pragma once

#include "acquisition/Orientation.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorin {

// A value the board holds as a person writes it: at most six significant digits, so a frame rate of
// 10^7 / 1111111 ticks reads 9 and a DAC code's 0.50048828125 V reads 0.500488 (the code still
// follows from it: a DAC step is 0.61 mV).
inline double asWritten(double value) {
    return QString::number(value, 'g', 6).toDouble(); // the C locale both ways
}

struct DacVoltage {
    QString channel; // the channel's name, as GOA_DC2 or Vscan_H
    double volts = 0;
};

struct RecordingMetadata {
    QString title; // the recording's name, as the operator gave it; empty: none
    QString boardSerial;
    QString currentRange; // as the range selector names it, for example "150nA"; empty: none set
    int rangeFactor = 25;
    int int0Time = 180;                  // microseconds
    QString chipType;                    // "Type A" or "Type B"; empty: none switched to
    std::vector<DacVoltage> dacVoltages; // the sixteen channels in slot order, as last applied
    std::optional<double> frameRate;     // frames per second, as programmed
    std::optional<std::uint16_t> cfgReg; // the ADC configuration register
    QString mode;                        // "GOA" or "SCAN"; empty: never selected
    bool calibrationMapsInUse = false;
    Orientation orientation; // what the operator was shown, after the fixed vertical flip
    QString programVersion;
    std::uint64_t framesRequested = 0; // the recording's N; 0 when open-ended
    // Optional: one byte a pixel in the board's pixel order, non-zero marking a defective pixel.
    // Empty: the file has no mask. Anything else must hold frame::pixelCount entries.
    std::vector<std::uint8_t> defectMask;
};

} // namespace quorin
