// The colour bar beside the currents picture: the colour map from the low end of the picture's scale
// (bottom) to its high end (top) with round values in nA, and the colour of a saturated pixel above it.
#pragma once

#include "acquisition/CurrentsPicture.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class ColourBar : public QWidget {
    Q_OBJECT
public:
    explicit ColourBar(QWidget* parent = nullptr);

    // The scale and map of the picture shown beside it.
    void setScale(const quorin::ShownScale& shown);
    std::optional<quorin::ShownScale> scale() const { return shown_; }
    // The values written beside the bar, from the bottom up, as shown (without the unit).
    QStringList labels() const { return labels_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The bar's own rows: the saturated colour's swatch on top, the map below it, the unit at the bottom.
    QRect mapArea() const;

    std::optional<quorin::ShownScale> shown_;
    quorin::ScaleTicks ticks_;
    QStringList labels_;
};
