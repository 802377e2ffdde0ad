// The three plots of the Measurements window: the current histogram, the region's mean over time and
// the line profile. Each shows what it is given and redraws only when asked.
#pragma once

#include "measure/FrameStatistics.h"
#include "measure/LineProfile.h"
#include "measure/RegionSeries.h"

#include <qcustomplot.h>

namespace quorin::measure {

// Shown in place of an alarm: the colour of saturated pixels wherever the window counts them.
inline const QColor warningColour(0xd0, 0x30, 0x20);

class HistogramPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit HistogramPlot(QWidget* parent = nullptr);
    void display(const FrameStatistics& statistics);
    void setLogarithmic(bool logarithmic);

private:
    // One filled step line: Qt fills one polygon far faster than 256 thin bars.
    QCPGraph* bins_;
    QCPBars* saturated_; // the saturated part of the last bin, drawn over it
    QCPItemStraightLine* zeroMarker_;
    QCPItemStraightLine* fullScaleMarker_;
    QCPItemText* fullScaleText_;
    bool logarithmic_ = false;
};

class SeriesPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit SeriesPlot(QWidget* parent = nullptr);
    void display(const RegionSeries& series);

private:
    QCPGraph* mean_;
    QCPGraph* low_; // mean − std, filled up to mean + std
    QCPGraph* high_;
};

class ProfilePlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit ProfilePlot(QWidget* parent = nullptr);
    void display(const LineProfile& profile);

private:
    QCPGraph* currents_;
};

} // namespace quorin::measure
