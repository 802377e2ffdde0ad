/*
 * Shows live figures from a LiveMeasurements in the window that buildForm lays out. Once a frame
 * source is set, a pollInterval timer calls poll, which hands each taken frame to measurements_
 * and marks the window stale. refresh rewrites readouts and plots, and poll calls it only when
 * stale, with the histogram visible and redrawInterval elapsed. Showing the window and changing
 * the region also refresh it. The controls change settings in measurements_ and most redraw the
 * plots at once. The PictureProbe's hover and drag signals drive the pixel readout and the
 * measured region.
 */
#include "measure/MeasurementsWindow.h"

#include "acquisition/WholeFile.h"
#include "dialogs/OperatorDialogs.h"
#include "measure/MeasurementPlots.h"
#include "measure/PictureProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace quorin::measure {
namespace {

// The placeholder for any figure not available, matching the form's initial text.
const QString none = QStringLiteral("–");

QString nanoAmperes(double value) {
    return QString::number(value, 'f', 4) + QStringLiteral(" nA");
}

// A zero whole gives "0.00 %" instead of dividing by zero; e.g. part 3 of 400 gives "0.75 %".
QString percent(std::uint64_t part, std::uint64_t whole) {
    return QString::number(whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0, 'f',
                           2) +
           QStringLiteral(" %");
}

// QRect's right and bottom are inclusive, so QRect(10, 20, 5, 5) reads "Rows 20–24, columns
// 10–14".
QString regionText(const LiveMeasurements& m) {
    if (m.wholeFrame())
        return QStringLiteral("Whole frame");
    const QRect r = m.region();
    return QStringLiteral("Rows %1–%2, columns %3–%4")
        .arg(r.top())
        .arg(r.bottom())
        .arg(r.left())
        .arg(r.right());
}

// Shown in the warning colour while any pixel is saturated.
void showWarning(QLabel* label, const QString& text, bool warn) {
    label->setText(text);
    // An empty sheet returns the label to the window's normal style.
    const QString sheet =
        warn ? QStringLiteral("color: %1; font-weight: bold;").arg(warningColour.name()) : QString();
    if (label->styleSheet() != sheet) // each change restyles the label under the window's style sheet
        label->setStyleSheet(sheet);
}

} // namespace

// buildForm must run before the connects, which dereference the widgets it creates. The closing
// refresh fills the readouts before any frame exists.
MeasurementsWindow::MeasurementsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("measurementsWindow"));
    setAttribute(Qt::WA_QuitOnClose, false); // closing the main window ends the program
    buildForm();

    // The log scale changes only the plots, so the readouts are left alone.
    connect(logCounts_, &QCheckBox::toggled, this, [this](bool logarithmic) {
        histogram_->setLogarithmic(logarithmic);
        redrawPlots();
    });
    connect(followAveraged_, &QCheckBox::toggled, this, &MeasurementsWindow::followAveragedChanged);
    // Pausing changes only the series; the next refresh shows it.
    connect(pause_, &QPushButton::toggled, this,
            [this](bool paused) { measurements_.series().setPaused(paused); });
    connect(clear_, &QPushButton::clicked, this, [this] {
        measurements_.series().clear();
        redrawPlots();
    });
    connect(save_, &QPushButton::clicked, this, &MeasurementsWindow::saveSeries);
    // qOverload picks the int form of valueChanged. The form set its initial value before this
    // connect, so that first change reached no slot.
    connect(span_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int seconds) {
        measurements_.series().setSpan(std::chrono::seconds(seconds));
        redrawPlots();
    });
    connect(profileAxis_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        measurements_.setProfileAxis(index == 0 ? ProfileAxis::Row : ProfileAxis::Column);
        redrawPlots();
    });

    // The interval is set here, but the timer runs only once setFrameSource gets a non-null
    // source.
    poll_.setInterval(pollInterval);
    connect(&poll_, &QTimer::timeout, this, &MeasurementsWindow::poll);
    // Started so that poll's first elapsed check has a starting point; each refresh restarts it.
    sinceRefresh_.start();
    refresh();
}

MeasurementsWindow::~MeasurementsWindow() = default;

// Stopping keeps whatever measurements_ already holds, so the readouts keep their last figures.
void MeasurementsWindow::setFrameSource(LatestFrame* source) {
    source_ = source;
    if (source_)
        poll_.start();
    else
        poll_.stop();
}

// The counters show now, and every refresh reads them again.
void MeasurementsWindow::setLoopCounters(std::function<LoopCounters()> read) {
    loopCounters_ = std::move(read);
    showAcquisition();
}

// A new probe replaces any old one, whose destructor takes its overlay along. It starts with the
// current region, or an empty one for the whole frame so no outline is drawn.
PictureProbe* MeasurementsWindow::watchPicture(QLabel* picture) {
    delete probe_;
    probe_ = new PictureProbe(picture, this);
    probe_->setRegion(measurements_.wholeFrame() ? QRect() : measurements_.region());
    // Hover updates only the pixel readout, right away rather than at the next poll.
    connect(probe_, &PictureProbe::hovered, this, [this](QPoint pixel) {
        hoveredPixel_ = pixel;
        showPixel();
    });
    connect(probe_, &PictureProbe::hoverLeft, this, [this] {
        hoveredPixel_.reset();
        showPixel();
    });
    connect(probe_, &PictureProbe::regionChosen, this, &MeasurementsWindow::setRegion);
    connect(probe_, &PictureProbe::regionCleared, this, [this] { setRegion({}); });
    return probe_;
}

// news is true when a frame arrived or frames were skipped. stale_ is OR-ed, so a frame taken
// between redraws is not forgotten when later polls bring nothing.
bool MeasurementsWindow::takeFrame() {
    if (!source_)
        return false;
    LatestFrame::Taken taken = source_->take();
    const bool news = taken.frame || taken.skipped;
    measurements_.addFrame(std::move(taken.frame), taken.skipped);
    stale_ = stale_ || news;
    return news;
}

// Every frame feeds the statistics and the time series; the drawing waits for the display rate and
// for the live tab to be seen.
void MeasurementsWindow::poll() {
    takeFrame();
    // With 15 ms polls and a 33 ms redraw interval, a steady stream refreshes about every third
    // poll, e.g. at 0, 45 and 90 ms. A hidden histogram, window hidden or Pixel health tab open,
    // holds the redraw while frames keep being taken.
    if (stale_ && histogram_->isVisible() && sinceRefresh_.elapsed() >= redrawInterval.count())
        refresh();
}

void MeasurementsWindow::refresh() {
    // Cleared first and timed from the start, so frames taken during the redraw mark the window
    // stale again.
    stale_ = false;
    sinceRefresh_.restart();
    showStatistics();
    showAcquisition();
    showPixel();
    redrawPlots();
}

void MeasurementsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// Without a frame, every figure but the region reads as a dash and the saturated warning is
// cleared.
void MeasurementsWindow::showStatistics() {
    region_->setText(regionText(measurements_));
    const FrameStatistics& s = measurements_.statistics();
    if (!measurements_.latest()) {
        for (QLabel* value : {pixels_, mean_, deviation_, minimum_, maximum_, saturated_, zeroSignal_})
            value->setText(none);
        showWarning(saturatedShare_, QString(), false);
        return;
    }
    pixels_->setText(QString::number(s.pixels));
    mean_->setText(nanoAmperes(s.mean));
    deviation_->setText(nanoAmperes(s.standardDeviation));
    minimum_->setText(nanoAmperes(s.min));
    maximum_->setText(nanoAmperes(s.max));
    showWarning(saturated_, QStringLiteral("%1 (%2)").arg(s.saturated).arg(percent(s.saturated, s.pixels)),
                s.saturated > 0);
    zeroSignal_->setText(QStringLiteral("%1 (%2)").arg(s.zeroSignal).arg(percent(s.zeroSignal, s.pixels)));
    showWarning(saturatedShare_, QStringLiteral("Saturated: ") + percent(s.saturated, s.pixels),
                s.saturated > 0);
}

void MeasurementsWindow::showAcquisition() {
    const std::optional<double> rate = measurements_.framesPerSecond();
    frameRate_->setText(rate ? QString::number(*rate, 'f', 2) + QStringLiteral(" frames/s") : none);
    framesSkipped_->setText(QString::number(measurements_.framesSkipped()));
    if (loopCounters_) {
        const LoopCounters counters = loopCounters_();
        framesReceived_->setText(QString::number(counters.received));
        framesRestarted_->setText(QString::number(counters.restarted));
    }
}

// The hovered position is shown even when measurements_ has no reading for it; code and current
// then show dashes. Rows come from y and columns from x, as the probe sends QPoint(column, row).
void MeasurementsWindow::showPixel() {
    const std::optional<PixelReading> reading =
        hoveredPixel_ ? measurements_.pixel(*hoveredPixel_) : std::optional<PixelReading>();
    if (hoveredPixel_)
        pixel_->setText(QStringLiteral("Row %1, column %2").arg(hoveredPixel_->y()).arg(hoveredPixel_->x()));
    else
        pixel_->setText(none);
    code_->setText(reading ? QString::number(reading->code) : none);
    current_->setText(reading ? nanoAmperes(reading->current) : none);
}

// display hands each plot its data; rpImmediateRefresh then repaints at once instead of queuing a
// repaint.
void MeasurementsWindow::redrawPlots() {
    histogram_->display(measurements_.statistics());
    series_->display(measurements_.series());
    profile_->display(measurements_.profile());
    // The casts give the initializer list one element type.
    for (QCustomPlot* plot : {static_cast<QCustomPlot*>(histogram_), static_cast<QCustomPlot*>(series_),
                              static_cast<QCustomPlot*>(profile_)})
        plot->replot(QCustomPlot::rpImmediateRefresh);
}

// The region goes to measurements_ first, so the probe's outline follows the region as
// measurements_ reports it back.
void MeasurementsWindow::setRegion(QRect region) {
    measurements_.setRegion(region);
    if (probe_)
        probe_->setRegion(measurements_.wholeFrame() ? QRect() : measurements_.region());
    refresh();
}

void MeasurementsWindow::saveSeries() {
    const QString path = dialogs::saveFileName(QStringLiteral("Save Time Series"),
                                               QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // writeWholeFile returns error text, which is empty on success.
    if (const QString error = writeWholeFile(path, measurements_.series().csv()); !error.isEmpty())
        dialogs::message(error);
}

} // namespace quorin::measure
