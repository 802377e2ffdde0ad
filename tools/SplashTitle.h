// The splash picture's title, laid out to fit: the fonts installed differ from machine to machine,
// so the title is measured with the font metrics and its font shrunk until it lies inside the picture
// with a margin. Shared by the image generator, which draws it, and the test that checks the fit.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

namespace quorin::splash {

inline constexpr QSize pictureSize(1268, 714);
inline constexpr qreal titleMargin = 40; // the least room between the title and every edge

// The part of the picture the title may use.
inline QRectF titleArea(QSizeF picture, qreal margin) {
    return QRectF(QPointF(), picture).marginsRemoved(QMarginsF(margin, margin, margin, margin));
}

struct Title {
    QString text;
    QFont font;
    QPointF baseline; // the left end of the baseline

    // What the title covers: its line box joined with its ink, which may reach past the line box.
    QRectF bounds() const {
        const QFontMetricsF metrics(font);
        return metrics.boundingRect(text).united(metrics.tightBoundingRect(text)).translated(baseline);
    }

    void draw(QPainter& p) const {
        p.setFont(font);
        p.drawText(baseline, text);
    }
};

// The title starts at a fixed left edge, centred on a fixed line, in the largest bold sans font up to
// 80 pixels that keeps it inside the title area.
inline Title title() {
    constexpr qreal left = 580, centreY = 310;
    constexpr int largest = 80, smallest = 8;
    Title t{QStringLiteral("Quorin Station"), QFont(QStringLiteral("Arial")), {}};
    t.font.setStyleHint(QFont::SansSerif);
    t.font.setBold(true);
    for (int pixels = largest; pixels >= smallest; --pixels) {
        t.font.setPixelSize(pixels);
        const QFontMetricsF metrics(t.font);
        t.baseline = {left, centreY + (metrics.ascent() - metrics.descent()) / 2};
        if (titleArea(pictureSize, titleMargin).contains(t.bounds()))
            break;
    }
    return t;
}

} // namespace quorin::splash
