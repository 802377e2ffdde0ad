// The Measurements window's form, built in code: readouts on the left, the three plots on the right;
// the pixel health in a tab of its own.
#include "measure/MeasurementPlots.h"
#include "measure/MeasurementsWindow.h"
#include "measure/PixelHealthView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quorin::measure {
namespace {

// Adds a labelled row whose value starts as a dash and can be selected with the mouse; the object
// name lets the label be found with findChild.
QLabel* addReadout(QFormLayout* form, const QString& text, const char* name) {
    auto* value = new QLabel(QStringLiteral("–"));
    value->setObjectName(QString::fromLatin1(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumWidth(150);
    form->addRow(text, value);
    return value;
}

// Hands the new form back through the reference, so the addReadout calls that follow fill this
// group.
QGroupBox* readoutGroup(const QString& title, QFormLayout*& form) {
    auto* group = new QGroupBox(title);
    form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight);
    return group;
}

// A plot under its title line with the plot's own controls at the right.
QVBoxLayout* plotSection(QVBoxLayout* column, const QString& title, QWidget* plot,
                         std::initializer_list<QWidget*> controls) {
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    header->addWidget(heading);
    header->addStretch();
    for (QWidget* control : controls)
        header->addWidget(control);
    auto* section = new QVBoxLayout;
    section->addLayout(header);
    // Stretch 1 gives the plot the section's spare height, and the section's own stretch 1 splits
    // the column's height equally among the three plots.
    section->addWidget(plot, 1);
    column->addLayout(section, 1);
    return section;
}

// Names the widget and returns it with its own type, so creating and naming fit in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Only builds widgets and stores them in members; the constructor connects their signals
// afterwards.
void MeasurementsWindow::buildForm() {
    setWindowTitle(QStringLiteral("Measurements"));
    resize(1100, 780);

    // Reassigned by each readoutGroup call, so each block of readouts lands in the group created
    // just before it.
    QFormLayout* form = nullptr;
    auto* readouts = new QVBoxLayout;
    readouts->addWidget(readoutGroup(QStringLiteral("Statistics"), form));
    region_ = addReadout(form, QStringLiteral("Region"), "regionValue");
    pixels_ = addReadout(form, QStringLiteral("Pixels"), "pixelsValue");
    mean_ = addReadout(form, QStringLiteral("Mean"), "meanValue");
    deviation_ = addReadout(form, QStringLiteral("Standard deviation"), "deviationValue");
    minimum_ = addReadout(form, QStringLiteral("Minimum"), "minimumValue");
    maximum_ = addReadout(form, QStringLiteral("Maximum"), "maximumValue");
    saturated_ = addReadout(form, QStringLiteral("Saturated"), "saturatedValue");
    zeroSignal_ = addReadout(form, QStringLiteral("At or below zero signal"), "zeroSignalValue");
    followAveraged_ =
        named(new QCheckBox(QStringLiteral("Of the averaged frames, as the picture")), "followAveraged");
    followAveraged_->setToolTip(QStringLiteral("The figures follow the running mean the currents picture "
                                               "shows, rather than each frame as received"));
    // A single widget in addRow spans both the label and field columns.
    form->addRow(followAveraged_);

    readouts->addWidget(readoutGroup(QStringLiteral("Acquisition"), form));
    frameRate_ = addReadout(form, QStringLiteral("Frame rate"), "frameRateValue");
    framesReceived_ =
        addReadout(form, QStringLiteral("Frames received since Capture"), "framesReceivedValue");
    framesRestarted_ = addReadout(form, QStringLiteral("Frames restarted"), "framesRestartedValue");
    framesSkipped_ = addReadout(form, QStringLiteral("Frames skipped by this window"), "framesSkippedValue");

    readouts->addWidget(readoutGroup(QStringLiteral("Pixel under the cursor"), form));
    pixel_ = addReadout(form, QStringLiteral("Pixel"), "pixelValue");
    code_ = addReadout(form, QStringLiteral("Code"), "codeValue");
    current_ = addReadout(form, QStringLiteral("Current"), "pixelCurrentValue");
    readouts->addStretch();

    histogram_ = named(new HistogramPlot, "histogramPlot");
    series_ = named(new SeriesPlot, "seriesPlot");
    profile_ = named(new ProfilePlot, "profilePlot");
    saturatedShare_ = named(new QLabel, "saturatedShare");
    logCounts_ = named(new QCheckBox(QStringLiteral("Log counts")), "logCounts");
    span_ = named(new QSpinBox, "seriesSpan");
    // Ten to 600 seconds in steps of ten; the start value takes RegionSeries::defaultSpan's count
    // as seconds.
    span_->setRange(10, 600);
    span_->setSingleStep(10);
    span_->setPrefix(QStringLiteral("Last "));
    span_->setSuffix(QStringLiteral(" s"));
    span_->setValue(static_cast<int>(RegionSeries::defaultSpan.count()));
    pause_ = named(new QPushButton(QStringLiteral("Pause")), "seriesPause");
    // Checkable, so toggled(bool) carries the pause state.
    pause_->setCheckable(true);
    clear_ = named(new QPushButton(QStringLiteral("Clear")), "seriesClear");
    save_ = named(new QPushButton(QStringLiteral("Save…")), "seriesSave");
    profileAxis_ = named(new QComboBox, "profileAxis");
    // The order matters: the constructor maps index 0 to Row and any other index to Column.
    profileAxis_->addItems({QStringLiteral("Row"), QStringLiteral("Column")});

    auto* plots = new QVBoxLayout;
    plotSection(plots, QStringLiteral("Histogram"), histogram_, {saturatedShare_, logCounts_});
    plotSection(plots, QStringLiteral("Mean of the region over time"), series_,
                {span_, pause_, clear_, save_});
    plotSection(plots, QStringLiteral("Profile through the region's centre"), profile_, {profileAxis_});

    auto* live = new QWidget;
    auto* columns = new QHBoxLayout(live);
    columns->addLayout(readouts);
    // Readouts keep their natural width and the plots take the rest.
    columns->addLayout(plots, 1);
    pixelHealth_ = new PixelHealthView;
    auto* tabs = named(new QTabWidget, "measurementTabs");
    tabs->addTab(live, QStringLiteral("Live"));
    tabs->addTab(pixelHealth_, QStringLiteral("Pixel health"));
    // A layout on the window itself makes the window own the tabs and everything built here.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
}

} // namespace quorin::measure
