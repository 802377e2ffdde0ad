#include "measure/ScreenMapping.h"

#include "acquisition/FrameFormat.h"
#include "measure/SensorRegion.h"

#include <algorithm>

namespace quorin::measure {
namespace {

constexpr int side = frame::side;

// Rounds toward +∞ for a positive divisor and either sign of the numerator.
int ceilDiv(int numerator, int divisor) {
    return numerator >= 0 ? (numerator + divisor - 1) / divisor : -(-numerator / divisor);
}

// The oriented pixel under the centre of screen pixel `offset` of a picture `length` pixels long:
// ⌊(offset + ½) · 256 / length⌋.
int orientedIndex(int offset, int length) {
    return (2 * offset + 1) * side / (2 * length);
}

// The first and last screen offsets whose centres lie in oriented pixels first … last.
std::pair<int, int> screenSpan(int first, int last, int length) {
    return {ceilDiv(first * length - side / 2, side), ceilDiv((last + 1) * length - side / 2, side) - 1};
}

PixelPosition orientedPixel(QPoint point, QRect picture) {
    return {orientedIndex(point.y() - picture.top(), picture.height()),
            orientedIndex(point.x() - picture.left(), picture.width())};
}

} // namespace

std::optional<QPoint> sensorPixelAt(QPoint point, QRect picture, Orientation orientation) {
    if (!picture.contains(point))
        return std::nullopt;
    const PixelPosition sensor = greyPosition(orientation, orientedPixel(point, picture));
    return QPoint(sensor.column, sensor.row);
}

QPoint nearestSensorPixel(QPoint point, QRect picture, Orientation orientation) {
    const QPoint inside(std::clamp(point.x(), picture.left(), picture.right()),
                        std::clamp(point.y(), picture.top(), picture.bottom()));
    const PixelPosition sensor = greyPosition(orientation, orientedPixel(inside, picture));
    return {sensor.column, sensor.row};
}

QRect screenRect(QRect region, QRect picture, Orientation orientation) {
    const QRect clipped = clippedToSensor(region);
    if (clipped.isEmpty() || picture.isEmpty())
        return {};
    const PixelPosition a = orientedPosition(orientation, {clipped.top(), clipped.left()});
    const PixelPosition b = orientedPosition(orientation, {clipped.bottom(), clipped.right()});
    const QRect oriented = regionBetween({a.column, a.row}, {b.column, b.row}); // QPoint(column, row)
    const auto [left, right] = screenSpan(oriented.left(), oriented.right(), picture.width());
    const auto [top, bottom] = screenSpan(oriented.top(), oriented.bottom(), picture.height());
    if (left > right || top > bottom)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(picture.topLeft());
}

} // namespace quorin::measure
