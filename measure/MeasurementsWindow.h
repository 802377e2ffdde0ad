// The "Measurements" window: statistics, histogram, the region's mean over time and a line profile of
// the newest frame, the acquisition figures, and the pixel under the cursor on the main window's
// picture; and in a second tab the pixel health of the references. A normal top-level window kept for the
// whole run; it takes frames from the hand-over without ever making the acquisition wait.
#pragma once

#include "acquisition/LatestFrame.h"
#include "measure/LiveMeasurements.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace quorin::measure {

class HistogramPlot;
class PictureProbe;
class PixelHealthView;
class ProfilePlot;
class SeriesPlot;

class MeasurementsWindow : public QWidget {
    Q_OBJECT
public:
    // Frames are taken at this pace, so a board up to ~60 frames/s loses none to the window; the
    // readouts and plots are redrawn at most at the display rate.
    static constexpr std::chrono::milliseconds pollInterval{15};
    static constexpr std::chrono::milliseconds redrawInterval{33};

    struct LoopCounters {
        std::uint64_t received = 0;  // frames received since Capture
        std::uint64_t restarted = 0; // frames restarted (over-full or silent blocks)
    };

    // A top-level window even with a parent (which only owns it).
    explicit MeasurementsWindow(QWidget* parent = nullptr);
    ~MeasurementsWindow() override;

    // The hand-over the acquisition thread publishes into; frames are taken from it from now on.
    // Null stops taking.
    void setFrameSource(LatestFrame* source);
    // How to read the acquisition loop's own counters; until set, their fields show "–".
    void setLoopCounters(std::function<LoopCounters()> read);
    // Installs the pixel inspector and the region of interest on the main window's picture.
    PictureProbe* watchPicture(QLabel* picture);

    const LiveMeasurements& measurements() const { return measurements_; }
    // The "Pixel health" tab.
    PixelHealthView* pixelHealth() const { return pixelHealth_; }

signals:
    // The operator asks for the figures of the averaged frames (the picture's running mean) or of
    // each frame as received: the owner gives the window the other source.
    void followAveragedChanged(bool averaged);

public slots:
    // Takes the newest frame from the source, if any; true when something was taken or skipped.
    bool takeFrame();
    // Readouts and plots from what was taken, now.
    void refresh();
    void redrawPlots();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The poll: takes a frame and redraws when due.
    void poll();
    void buildForm();
    void showStatistics();
    void showAcquisition();
    void showPixel();
    void setRegion(QRect region);
    void saveSeries();

    LiveMeasurements measurements_;
    LatestFrame* source_ = nullptr;
    std::function<LoopCounters()> loopCounters_;
    PictureProbe* probe_ = nullptr;
    std::optional<QPoint> hoveredPixel_;
    QTimer poll_;
    QElapsedTimer sinceRefresh_;
    bool stale_ = false; // frames taken since the last refresh

    QLabel* region_ = nullptr;
    QLabel* pixels_ = nullptr;
    QLabel* mean_ = nullptr;
    QLabel* deviation_ = nullptr;
    QLabel* minimum_ = nullptr;
    QLabel* maximum_ = nullptr;
    QLabel* saturated_ = nullptr;
    QLabel* zeroSignal_ = nullptr;
    QLabel* frameRate_ = nullptr;
    QLabel* framesReceived_ = nullptr;
    QLabel* framesRestarted_ = nullptr;
    QLabel* framesSkipped_ = nullptr;
    QLabel* pixel_ = nullptr;
    QLabel* code_ = nullptr;
    QLabel* current_ = nullptr;
    QLabel* saturatedShare_ = nullptr;
    QCheckBox* logCounts_ = nullptr;
    QCheckBox* followAveraged_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* save_ = nullptr;
    QSpinBox* span_ = nullptr;
    QComboBox* profileAxis_ = nullptr;
    HistogramPlot* histogram_ = nullptr;
    SeriesPlot* series_ = nullptr;
    ProfilePlot* profile_ = nullptr;
    PixelHealthView* pixelHealth_ = nullptr;
};

} // namespace quorin::measure
