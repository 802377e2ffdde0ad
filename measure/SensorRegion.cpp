/*
 * Builds sensor-space rectangles: the whole frame, a region clipped to it, and a region spanned by
 * two corner pixels.
 */
#include "measure/SensorRegion.h"

#include "acquisition/FrameFormat.h"

#include <algorithm>

namespace quorin::measure {

QRect sensorFrame() {
    return {0, 0, frame::side, frame::side};
}

QRect clippedToSensor(QRect region) {
    return region.intersected(sensorFrame());
}

QRect regionBetween(QPoint a, QPoint b) {
    // Ordering the corners lets the two pixels come in any order; QRect(topLeft, bottomRight)
    // includes both.
    const QPoint topLeft(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
    const QPoint bottomRight(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
    return clippedToSensor(QRect(topLeft, bottomRight));
}

} // namespace quorin::measure
