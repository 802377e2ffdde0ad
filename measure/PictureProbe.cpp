/*
 * Watches the main picture label through an event filter and draws the region on an overlay child
 * of the label. Mouse moves are mapped through displayedPicture and the current orientation to a
 * sensor pixel for hovered or hoverLeft. A left press records its position. Moving past the drag
 * distance starts a region between the nearest sensor pixels. The release then emits regionChosen,
 * or regionCleared for a plain click. No event is ever consumed.
 */
#include "measure/PictureProbe.h"

#include "measure/ScreenMapping.h"
#include "measure/SensorRegion.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace quorin::measure {

// Drawn over the label, transparent for the mouse, repainted whenever the label is.
class RegionOverlay : public QWidget {
public:
    // Mouse-transparent so the label still gets every event the probe filters; no system
    // background so the picture shows through. eventFilter keeps the geometry in step on Resize.
    RegionOverlay(QLabel* picture, const PictureProbe& probe) : QWidget(picture), probe_(probe) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(picture->rect());
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto* picture = static_cast<const QLabel*>(parentWidget());
        const QRect shown =
            screenRect(probe_.shownRegion(), PictureProbe::displayedPicture(*picture), probe_.orientation());
        if (shown.isEmpty())
            return;
        // A dark and a light dash, visible on any grey.
        QPainter painter(this);
        // Inset by half a pixel so the one-pixel pen falls on whole pixels inside the rectangle
        // rather than straddling its edge.
        const QRectF outline = QRectF(shown).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(outline);
        // Orange dashes over solid black: the gaps show black.
        painter.setPen(QPen(QColor(0xff, 0xb0, 0x00), 1, Qt::DashLine));
        painter.drawRect(outline);
    }

private:
    const PictureProbe& probe_;
};

// Upright until setOrientationSource; mouse tracking delivers moves without a button held.
PictureProbe::PictureProbe(QLabel* picture, QObject* parent)
    : QObject(parent), picture_(picture), overlay_(new RegionOverlay(picture, *this)),
      orientation_([] { return Orientation{}; }) {
    picture->setMouseTracking(true);
    picture->installEventFilter(this);
}

// The overlay belongs to the label and reads the probe: it goes with the probe.
PictureProbe::~PictureProbe() {
    // overlay_ is a QPointer, so if the label has already destroyed its children it is null and
    // the delete does nothing.
    delete overlay_.data();
}

QRect PictureProbe::displayedPicture(const QLabel& picture) {
    const QPixmap pixmap = picture.pixmap(Qt::ReturnByValue);
    if (pixmap.isNull())
        return {};
    // QLabel's margin lies inside contentsRect and is removed again here. The pixmap size is
    // divided by its device pixel ratio, so a 512×512 pixmap at ratio 2 covers 256×256.
    const int margin = picture.margin();
    const QRect contents = picture.contentsRect().adjusted(margin, margin, -margin, -margin);
    const Qt::Alignment alignment = QStyle::visualAlignment(picture.layoutDirection(), picture.alignment());
    return QStyle::alignedRect(picture.layoutDirection(), alignment,
                               pixmap.size() / pixmap.devicePixelRatio(), contents);
}

void PictureProbe::setRegion(QRect region) {
    region_ = region;
    if (overlay_)
        overlay_->update();
}

QRect PictureProbe::shownRegion() const {
    // During a drag the dragged region is drawn instead of the chosen one.
    return draggedRegion_.value_or(region_);
}

std::optional<QPoint> PictureProbe::pixelAt(QPoint point) const {
    return sensorPixelAt(point, displayedPicture(*picture_), orientation());
}

bool PictureProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched != picture_)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        overlay_->setGeometry(picture_->rect());
        break;
    case QEvent::MouseMove:
        mouseMoved(static_cast<QMouseEvent*>(event)->pos());
        break;
    case QEvent::Leave:
        emit hoverLeft();
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressedAt_ = static_cast<QMouseEvent*>(event)->pos();
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && pressedAt_)
            mouseReleased(static_cast<QMouseEvent*>(event)->pos());
        break;
    default:
        break;
    }
    return false; // the label and the window go on as before
}

void PictureProbe::mouseMoved(QPoint point) {
    // Any move off the picture, even within the label, reports hoverLeft.
    if (const std::optional<QPoint> pixel = pixelAt(point))
        emit hovered(*pixel);
    else
        emit hoverLeft();

    if (!pressedAt_)
        return;
    const QRect picture = displayedPicture(*picture_);
    if (!dragStart_) {
        // Under startDragDistance (Manhattan) from the press, or with no picture shown, no drag
        // starts yet. The drag is anchored at the press point, not the current one.
        if ((point - *pressedAt_).manhattanLength() < QApplication::startDragDistance() || picture.isEmpty())
            return;
        dragStart_ = nearestSensorPixel(*pressedAt_, picture, orientation());
    }
    draggedRegion_ = regionBetween(*dragStart_, nearestSensorPixel(point, picture, orientation()));
    overlay_->update();
}

void PictureProbe::mouseReleased(QPoint point) {
    // The release position is applied first, so the chosen region ends where the button came up.
    const bool dragged = dragStart_.has_value();
    if (dragged)
        mouseMoved(point);
    const std::optional<QRect> chosen = draggedRegion_;
    // Reset before emitting, so slots see an idle probe.
    pressedAt_.reset();
    dragStart_.reset();
    draggedRegion_.reset();
    // A press and release without a drag clears the region.
    if (dragged && chosen) {
        setRegion(*chosen);
        emit regionChosen(*chosen);
    } else {
        setRegion({});
        emit regionCleared();
    }
}

} // namespace quorin::measure
