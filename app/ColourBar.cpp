/*
 * Paints a vertical colour scale for the shown current range. It draws a saturation swatch on top,
 * the palette's levels running bottom to top, tick values beside or along the strip, and "nA" at
 * the bottom. setScale recomputes ticks and labels only when the scale or the map changes, and
 * paintEvent draws nothing until a scale has been set.
 */
#include "app/ColourBar.h"

#include "acquisition/ColourMap.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int stripWidth = 10;
constexpr int swatchHeight = 8;
constexpr int unitHeight = 16;
constexpr int mostTicks = 7;

} // namespace

ColourBar::ColourBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("colourBar"));
    setToolTip(QStringLiteral("Currents in nA; red: saturated"));
}

void ColourBar::setScale(const quorin::ShownScale& shown) {
    // An unchanged scale and map skip recomputing the ticks and repainting.
    if (shown_ && shown_->scale == shown.scale && shown_->map == shown.map)
        return;
    shown_ = shown;
    ticks_ = quorin::scaleTicks(shown.scale.low, shown.scale.high, mostTicks);
    labels_.clear();
    for (const double value : ticks_.values)
        labels_ << QString::number(value, 'f', ticks_.decimals);
    update();
}

QRect ColourBar::mapArea() const {
    // The map sits 4 pixels below the swatch and leaves unitHeight at the bottom for the unit
    // text.
    return QRect(0, swatchHeight + 4, stripWidth, height() - swatchHeight - 4 - unitHeight);
}

void ColourBar::paintEvent(QPaintEvent*) {
    if (!shown_)
        return;
    QPainter painter(this);
    const quorin::Palette& colours = quorin::palette(shown_->map);
    painter.fillRect(QRect(0, 0, stripWidth, swatchHeight), QColor::fromRgb(quorin::saturatedColour));
    const QRect area = mapArea();
    for (int y = 0; y < area.height(); ++y) {
        // The bottom row maps to level 0 and the top row to (h − 1)·levelCount / h, which stays
        // below levelCount.
        const int level = (area.height() - 1 - y) * quorin::levelCount / std::max(area.height(), 1);
        painter.setPen(QColor::fromRgb(colours[static_cast<std::size_t>(quorin::firstLevelIndex + level)]));
        painter.drawLine(area.left(), area.top() + y, area.right(), area.top() + y);
    }
    QFont font = painter.font();
    font.setPointSize(width() >= 60 ? 10 : 7);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double low = shown_->scale.low, high = shown_->scale.high;
    const int textLeft = stripWidth + 3;
    const int lineHeight = painter.fontMetrics().height();
    int widest = 0;
    for (const QString& label : labels_)
        widest = std::max(widest, painter.fontMetrics().horizontalAdvance(label));
    // Where the values do not fit across the room beside the bar, they run along it, bottom to top.
    const bool along = widest > width() - textLeft;
    for (std::size_t i = 0; i < ticks_.values.size(); ++i) {
        // A zero-width range puts every tick at mid-height.
        const double share = high > low ? (ticks_.values[i] - low) / (high - low) : 0.5;
        // Ticks are measured upward from the bottom. For an area of height 101, a share of 0.5
        // lands 50 pixels above area.bottom().
        const int y = area.bottom() - static_cast<int>(share * (area.height() - 1));
        const QString& label = labels_[static_cast<int>(i)];
        if (!along) {
            painter.drawText(QRect(textLeft, y - lineHeight / 2, width() - textLeft, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
            continue;
        }
        painter.save();
        painter.translate(textLeft, y);
        painter.rotate(-90);
        // The rotated label is centred on its tick, along the strip.
        painter.drawText(QRect(-widest / 2, 0, widest, lineHeight), Qt::AlignCenter, label);
        painter.restore();
    }
    painter.drawText(QRect(0, height() - unitHeight, width(), unitHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("nA"));
}
