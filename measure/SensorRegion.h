// Regions of interest in the board's own coordinates: x is the column, y the row, as the board numbers
// its pixels (pixel p is row p / 256, column p % 256).
#pragma once

#include <QPoint>
#include <QRect>

namespace quorin::measure {

// The whole sensor.
QRect sensorFrame();

// The region clipped to the sensor; empty when nothing of it lies on the sensor.
QRect clippedToSensor(QRect region);

// The rectangle with these two pixels as opposite corners, both included, clipped to the sensor.
QRect regionBetween(QPoint a, QPoint b);

} // namespace quorin::measure
