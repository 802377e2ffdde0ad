// The "Pixel health" view of the Measurements window: the defect map in the operator's orientation,
// one colour per class, the count of each class, the defective rows and columns by number, and the
// dark noise map with its median. It follows the picture's orientation while it is shown.
#pragma once

#include "acquisition/Orientation.h"
#include "measure/PixelHealth.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace quorin::measure {

class PixelHealthView : public QWidget {
    Q_OBJECT
public:
    explicit PixelHealthView(QWidget* parent = nullptr);

    // Shows a health and where it came from (the heading); null shows that there is none yet.
    void showHealth(std::shared_ptr<const PixelHealth> health, const QString& origin);
    const std::shared_ptr<const PixelHealth>& health() const { return health_; }

    // The orientation the picture is shown in; upright until the front end tells where to read it.
    void setOrientationSource(std::function<Orientation()> source);

    static constexpr int pictureSide = 512; // two screen pixels a sensor pixel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void redraw();
    void followOrientation();

    std::shared_ptr<const PixelHealth> health_;
    std::function<Orientation()> orientation_;
    Orientation shownOrientation_;
    QTimer follow_;

    QLabel* origin_ = nullptr;
    QLabel* defectMap_ = nullptr;
    QLabel* noiseMap_ = nullptr;
    std::array<QLabel*, pixelClassCount> counts_{};
    QLabel* rows_ = nullptr;
    QLabel* columns_ = nullptr;
    QLabel* noiseMedian_ = nullptr;
    QLabel* brightNoiseMedian_ = nullptr;
    QLabel* thresholds_ = nullptr;
};

} // namespace quorin::measure
