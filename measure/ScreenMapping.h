// Between the picture on the screen and the sensor: the one mapping of the pixel inspector and of the
// region of interest. `picture` is the rectangle the shown picture (the oriented frame, scaled) fills,
// in the coordinates of the points; part of it may lie outside the widget that shows it. A screen
// pixel shows the oriented pixel under its centre. Sensor pixels are QPoint(column, row) in the board's
// coordinates.
#pragma once

#include "acquisition/Orientation.h"

#include <QPoint>
#include <QRect>

#include <optional>

namespace quorin::measure {

// The sensor pixel shown at `point`; none outside the picture.
std::optional<QPoint> sensorPixelAt(QPoint point, QRect picture, Orientation orientation);

// The sensor pixel shown nearest to `point`, which may lie outside the picture: where a drag ends.
QPoint nearestSensorPixel(QPoint point, QRect picture, Orientation orientation);

// The screen pixels that show the region: exactly those sensorPixelAt maps into it. Empty when none
// of it is shown.
QRect screenRect(QRect region, QRect picture, Orientation orientation);

} // namespace quorin::measure
