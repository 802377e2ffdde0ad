// The pixel inspector and the region of interest on the main window's picture label: an event filter
// that maps the cursor to the sensor, and an overlay that draws the region over the picture in its
// current orientation. The label itself is left as it is; the probe only watches it.
#pragma once

#include "acquisition/Orientation.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QLabel;

namespace quorin::measure {

class RegionOverlay;

class PictureProbe : public QObject {
    Q_OBJECT
public:
    // Watches `picture` from now on; the overlay becomes a child of the picture, the probe of `parent`.
    PictureProbe(QLabel* picture, QObject* parent);
    ~PictureProbe() override;

    // Where the label draws its pixmap (as QLabel aligns it in its contents), in label coordinates;
    // empty while it shows no picture.
    static QRect displayedPicture(const QLabel& picture);

    // The orientation of the picture shown: what maps the cursor to the sensor. Upright until the
    // front end tells where to read it.
    void setOrientationSource(std::function<Orientation()> source) { orientation_ = std::move(source); }
    Orientation orientation() const { return orientation_(); }

    // The region drawn over the picture (board coordinates); empty draws none.
    void setRegion(QRect region);
    QRect region() const { return region_; }

signals:
    void hovered(QPoint sensorPixel); // QPoint(column, row)
    void hoverLeft();                 // the cursor is on no sensor pixel
    void regionChosen(QRect region);  // a drag ended
    void regionCleared();             // a click without drag

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class RegionOverlay;
    // The region being dragged, or else the chosen one: what the overlay draws.
    QRect shownRegion() const;
    std::optional<QPoint> pixelAt(QPoint point) const;
    void mouseMoved(QPoint point);
    void mouseReleased(QPoint point);

    // Read only while handling the picture's own events (a QPointer would downcast a label that is
    // being destroyed when its last events arrive).
    QLabel* const picture_;
    QPointer<RegionOverlay> overlay_;
    std::function<Orientation()> orientation_;
    QRect region_;
    std::optional<QPoint> pressedAt_;    // label coordinates of the press
    std::optional<QPoint> dragStart_;    // sensor pixel where the drag began
    std::optional<QRect> draggedRegion_; // while dragging
};

} // namespace quorin::measure
