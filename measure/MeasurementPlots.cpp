/*
 * Three QCustomPlot widgets, each set up once in its constructor and redrawn whole by display: the
 * current histogram with its saturated share and scale markers, the mean over time with a
 * one-deviation band, and the line profile. Each display sets its own axis ranges.
 */
#include "measure/MeasurementPlots.h"

#include <algorithm>
#include <cmath>

namespace quorin::measure {
namespace {

const QColor lineColour(0x88, 0x68, 0x27); // the station's brown
const QColor fillColour(0x88, 0x68, 0x27, 60);

void styleAxes(QCustomPlot& plot, const QString& x, const QString& y) {
    plot.xAxis->setLabel(x);
    plot.yAxis->setLabel(y);
    plot.setMinimumHeight(150);
    // No dragging or zooming: the plots follow the frames.
    plot.setInteractions({});
}

// The data range of a graph, with a little room above and below so a flat line is visible.
QCPRange paddedRange(double low, double high) {
    // The room is 8% of the span, but at least 1% of the high value's magnitude (or of 1e-6). So a
    // flat line still gets room: low = high = 20 gives 20 ± 0.2.
    const double room = std::max((high - low) * 0.08, std::max(std::abs(high), 1e-6) * 0.01);
    return {low - room, high + room};
}

} // namespace

HistogramPlot::HistogramPlot(QWidget* parent)
    : QCustomPlot(parent), bins_(addGraph()), saturated_(new QCPBars(xAxis, yAxis)),
      zeroMarker_(new QCPItemStraightLine(this)), fullScaleMarker_(new QCPItemStraightLine(this)),
      fullScaleText_(new QCPItemText(this)) {
    styleAxes(*this, QStringLiteral("Current (nA)"), QStringLiteral("Pixels"));
    // lsStepLeft holds each count from its edge up to the next edge, so the filled graph draws the
    // bins as steps.
    bins_->setLineStyle(QCPGraph::lsStepLeft);
    bins_->setPen(Qt::NoPen);
    bins_->setBrush(lineColour);
    bins_->setAntialiasedFill(false); // its edges are vertical and horizontal
    saturated_->setPen(Qt::NoPen);
    saturated_->setBrush(warningColour);
    saturated_->setWidthType(QCPBars::wtPlotCoords);
    for (QCPItemStraightLine* marker : {zeroMarker_, fullScaleMarker_})
        marker->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    fullScaleText_->setText(QStringLiteral("full scale"));
    fullScaleText_->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    fullScaleText_->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    fullScaleText_->setColor(Qt::darkGray);
}

void HistogramPlot::setLogarithmic(bool logarithmic) {
    logarithmic_ = logarithmic;
    // The log ticker places ticks suited to a logarithmic axis, and the plain one suits a linear
    // axis.
    yAxis->setScaleType(logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    if (logarithmic)
        yAxis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    else
        yAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
}

void HistogramPlot::display(const FrameStatistics& statistics) {
    // Each bin from its left edge; the last count once more at full scale closes the last step. A log
    // axis has no place for an empty bin: it is drawn below the axis.
    const double width = statistics.fullScale / histogramBins;
    QVector<double> edges, counts;
    edges.reserve(histogramBins + 1);
    counts.reserve(histogramBins + 1);
    // Starting at 1 keeps the y range non-empty for an all-zero histogram, and keeps it above the
    // 0.8 start of the log axis.
    double highest = 1;
    for (int bin = 0; bin <= histogramBins; ++bin) {
        // The extra point at bin 256 repeats the last count. With a fullScale of 1024 nA the width
        // is 4 nA and the edges are 0, 4, …, 1024.
        const double count = statistics.histogram[static_cast<std::size_t>(std::min(bin, histogramBins - 1))];
        highest = std::max(highest, count);
        edges.push_back(bin * width);
        // The 0.5 lies below the log axis start of 0.8.
        counts.push_back(logarithmic_ && count <= 0 ? 0.5 : count);
    }
    bins_->setData(edges, counts, true);
    // The saturated pixels of the last bin, on top of its others, in the warning colour.
    const double lastBin = statistics.histogram[histogramBins - 1];
    saturated_->setWidth(width);
    // The bar starts where the last bin's other pixels end, so the two stack to the bin's full
    // count; on a log axis the base stays at least 0.5.
    saturated_->setBaseValue(logarithmic_ ? std::max(lastBin - statistics.saturated, 0.5)
                                          : lastBin - statistics.saturated);
    if (statistics.saturated > 0)
        saturated_->setData({(histogramBins - 0.5) * width}, {static_cast<double>(statistics.saturated)},
                            true);
    else
        saturated_->data()->clear();

    zeroMarker_->point1->setCoords(0, 1); // two points of a vertical line, valid on a log axis too
    zeroMarker_->point2->setCoords(0, 2);
    fullScaleMarker_->point1->setCoords(statistics.fullScale, 1);
    fullScaleMarker_->point2->setCoords(statistics.fullScale, 2);
    // The y coordinate is a ratio of the axis rect, set in the constructor, so 0.02 puts the label
    // just below the top.
    fullScaleText_->position->setCoords(statistics.fullScale, 0.02);
    // A 3% margin on each side, with a floor of 1e-9 so that a zero full scale still gives a
    // non-empty range.
    const double margin = std::max(statistics.fullScale, 1e-9) * 0.03;
    xAxis->setRange(-margin, statistics.fullScale + margin);
    if (logarithmic_)
        yAxis->setRange(0.8, highest * 2);
    else
        yAxis->setRange(0, highest * 1.05);
}

SeriesPlot::SeriesPlot(QWidget* parent)
    : QCustomPlot(parent), mean_(addGraph()), low_(addGraph()), high_(addGraph()) {
    styleAxes(*this, QStringLiteral("Time (s)"), QStringLiteral("Mean (nA)"));
    mean_->setPen(QPen(lineColour, 1));
    for (QCPGraph* edge : {low_, high_})
        edge->setPen(Qt::NoPen);
    low_->setBrush(fillColour);
    // The fill between low_ and high_ uses low_'s brush and covers one standard deviation either
    // side of the mean.
    low_->setChannelFillGraph(high_);
}

void SeriesPlot::display(const RegionSeries& series) {
    const auto& points = series.points();
    QVector<double> times, means, lows, highs;
    times.reserve(static_cast<int>(points.size()));
    means.reserve(times.capacity());
    lows.reserve(times.capacity());
    highs.reserve(times.capacity());
    double low = 0, high = 0;
    for (const RegionSeries::Point& p : points) {
        times.push_back(p.seconds);
        means.push_back(p.mean);
        lows.push_back(p.mean - p.standardDeviation);
        highs.push_back(p.mean + p.standardDeviation);
        // The first point sets both bounds, so the starting zeros never widen the range.
        low = times.size() == 1 ? lows.back() : std::min(low, lows.back());
        high = times.size() == 1 ? highs.back() : std::max(high, highs.back());
    }
    mean_->setData(times, means, true);
    low_->setData(times, lows, true);
    high_->setData(times, highs, true);
    const double span = static_cast<double>(series.span().count());
    const double newest = points.empty() ? 0 : points.back().seconds;
    // The window is one span wide and scrolls once the newest time passes it: with span 60 and
    // newest 75 it shows 15 to 75.
    xAxis->setRange(std::max(0.0, newest - span), std::max(span, newest));
    if (!points.empty())
        yAxis->setRange(paddedRange(low, high));
}

ProfilePlot::ProfilePlot(QWidget* parent) : QCustomPlot(parent), currents_(addGraph()) {
    styleAxes(*this, QStringLiteral("Column"), QStringLiteral("Current (nA)"));
    currents_->setPen(QPen(lineColour, 1));
    // lsStepCenter draws each current as a flat step centred on its pixel, matching the ±0.5 x
    // range below.
    currents_->setLineStyle(QCPGraph::lsStepCenter);
}

void ProfilePlot::display(const LineProfile& profile) {
    xAxis->setLabel(profile.axis == ProfileAxis::Row ? QStringLiteral("Column") : QStringLiteral("Row"));
    QVector<double> positions, currents;
    positions.reserve(static_cast<int>(profile.currents.size()));
    for (std::size_t i = 0; i < profile.currents.size(); ++i)
        positions.push_back(profile.first + static_cast<double>(i));
    currents = QVector<double>(profile.currents.begin(), profile.currents.end());
    currents_->setData(positions, currents, true);
    // The graph data is replaced even for an empty profile; only the axis ranges keep their old
    // values.
    if (positions.isEmpty())
        return;
    xAxis->setRange(positions.front() - 0.5, positions.back() + 0.5);
    const auto [low, high] = std::minmax_element(currents.begin(), currents.end());
    yAxis->setRange(paddedRange(*low, *high));
}

} // namespace quorin::measure
