/*
 * Reads one row or column of a frame through the centre of the clipped region and converts each
 * code to nA.
 */
#include "measure/LineProfile.h"

#include "acquisition/CalibrationFiles.h"
#include "measure/SensorRegion.h"

namespace quorin::measure {

LineProfile lineProfile(const CapturedFrame& frame, QRect region, ProfileAxis axis) {
    const QRect clipped = clippedToSensor(region);
    const bool alongRow = axis == ProfileAxis::Row;
    // line and first are set even for an empty region or a frame of the wrong size, which then
    // return with no currents.
    LineProfile profile{axis,
                        alongRow ? clipped.center().y() : clipped.center().x(),
                        alongRow ? clipped.left() : clipped.top(),
                        {}};
    if (clipped.isEmpty() || frame.samples.size() != frame::pixelCount)
        return profile;
    const int length = alongRow ? clipped.width() : clipped.height();
    profile.currents.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Along a row the row stays fixed and the column walks from first; along a column the
        // roles swap. Columns 10 to 19 give 10 currents starting at column 10.
        const int row = alongRow ? profile.line : profile.first + i;
        const int column = alongRow ? profile.first + i : profile.line;
        profile.currents.push_back(
            frame.conversion.current(frame.samples[static_cast<std::size_t>(row * frame::side + column)]));
    }
    return profile;
}

} // namespace quorin::measure
