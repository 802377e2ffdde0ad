/*
 * Shows one shared PixelHealth as two enlarged pictures with its readouts beneath. buildForm
 * creates the labels once; redraw fills all of them from health_, reading the orientation source
 * each time and keeping what it read in shownOrientation_. showHealth and setOrientationSource
 * redraw at once. While the view is shown, a 250 ms timer compares the source's orientation with
 * the one drawn and redraws only on a change; the timer stops itself on its first tick after the
 * view is hidden, and showEvent starts it again.
 */
#include "measure/PixelHealthView.h"

#include "measure/PixelHealthReport.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <utility>

namespace quorin::measure {
namespace {

const QString none = QStringLiteral("–");

// The follow-up of a rotation or mirror: well within a look, and no load while hidden.
constexpr int followInterval = 250; // ms

// Object names let the labels be found by name; selectable text lets the operator copy numbers and
// line lists.
QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* pictureLabel(const char* name) {
    auto* label = named(new QLabel, name);
    label->setFixedSize(PixelHealthView::pictureSide, PixelHealthView::pictureSide);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background-color: #101010; color: #c0c0c0;"));
    return label;
}

QString lineList(const std::vector<int>& lines) {
    if (lines.empty())
        return QStringLiteral("none");
    QStringList numbers;
    for (int line : lines)
        numbers << QString::number(line);
    return numbers.join(QStringLiteral(", "));
}

QString nanoAmperes(double value) {
    return QString::number(value, 'f', 4) + QStringLiteral(" nA");
}

// A small square of a class's colour before its count.
QLabel* swatch(QRgb colour) {
    auto* label = new QLabel;
    label->setFixedSize(14, 14);
    label->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #606060;").arg(QColor(colour).name()));
    return label;
}

} // namespace

PixelHealthView::PixelHealthView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pixelHealthView"));
    // A source must exist before redraw, which calls it; until setOrientationSource this one gives
    // the default Orientation.
    orientation_ = [] { return Orientation{}; };
    buildForm();
    // Not started here: showEvent starts it when the view appears.
    follow_.setInterval(followInterval);
    connect(&follow_, &QTimer::timeout, this, &PixelHealthView::followOrientation);
    redraw();
}

void PixelHealthView::buildForm() {
    origin_ = named(new QLabel, "healthOrigin");
    origin_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    defectMap_ = pictureLabel("defectMap");
    noiseMap_ = pictureLabel("noiseMap");

    auto* classes = new QGridLayout;
    static constexpr std::array<const char*, pixelClassCount> texts = {
        "Good pixels", "Dead pixels", "Hot pixels", "Noisy pixels", "Pixels on defective lines"};
    static constexpr std::array<const char*, pixelClassCount> names = {"goodCount", "deadCount", "hotCount",
                                                                       "noisyCount", "lineCount"};
    for (int c = 0; c < pixelClassCount; ++c) {
        // Class 0 goes to the last row (4) and classes 1 to 4 to rows 0 to 3; dead, class 1, is
        // row 0.
        const int row = c == 0 ? pixelClassCount - 1 : c - 1; // the defects first, the good pixels last
        classes->addWidget(swatch(pixelClassColours[c]), row, 0);
        classes->addWidget(new QLabel(QString::fromLatin1(texts[c])), row, 1);
        counts_[c] = named(new QLabel(none), names[c]);
        counts_[c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        classes->addWidget(counts_[c], row, 2);
    }
    // The empty stretching column keeps swatch, text and count together on the left.
    classes->setColumnStretch(3, 1);
    classes->setVerticalSpacing(2);
    auto* lines = new QFormLayout;
    rows_ = named(new QLabel(none), "defectiveRows");
    columns_ = named(new QLabel(none), "defectiveColumns");
    rows_->setWordWrap(true);
    columns_->setWordWrap(true);
    lines->addRow(QStringLiteral("Defective rows (gate lines)"), rows_);
    lines->addRow(QStringLiteral("Defective columns (data lines)"), columns_);
    thresholds_ = named(new QLabel, "healthThresholds");
    thresholds_->setWordWrap(true);
    // Capped at the picture's width so the long threshold text wraps instead of widening the noise
    // column.
    thresholds_->setMaximumWidth(pictureSide);

    auto* noise = new QFormLayout;
    noiseMedian_ = named(new QLabel(none), "noiseMedian");
    brightNoiseMedian_ = named(new QLabel(none), "brightNoiseMedian");
    noise->addRow(QStringLiteral("Median dark noise"), noiseMedian_);
    noise->addRow(QStringLiteral("Median bright noise"), brightNoiseMedian_);

    // Each picture with its readouts beneath: the classes under the defect map, the noise, the lines
    // and the thresholds under the noise map.
    auto* defectColumn = new QVBoxLayout;
    defectColumn->addWidget(new QLabel(QStringLiteral("Defect map")));
    defectColumn->addWidget(defectMap_);
    defectColumn->addLayout(classes);
    defectColumn->addStretch();
    auto* noiseColumn = new QVBoxLayout;
    noiseColumn->addWidget(new QLabel(
        QStringLiteral("Dark noise (Full-OFF): black for none, white from three times the median")));
    noiseColumn->addWidget(noiseMap_);
    noiseColumn->addLayout(noise);
    noiseColumn->addLayout(lines);
    noiseColumn->addWidget(thresholds_);
    noiseColumn->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(defectColumn);
    columns->addLayout(noiseColumn);
    columns->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(origin_);
    layout->addLayout(columns, 1);
}

// A null health is kept too; redraw then clears every readout and writes its own heading over the
// origin.
void PixelHealthView::showHealth(std::shared_ptr<const PixelHealth> health, const QString& origin) {
    health_ = std::move(health);
    origin_->setText(
        health_ ? origin : QStringLiteral("No pixel health yet: take a Full-OFF and a Full-ON reference"));
    redraw();
}

void PixelHealthView::setOrientationSource(std::function<Orientation()> source) {
    orientation_ = std::move(source);
    redraw();
}

void PixelHealthView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restarted on each showing, and redrawn at once in case the orientation changed while hidden.
    follow_.start();
    redraw();
}

void PixelHealthView::followOrientation() {
    // The timer is stopped here rather than on hiding: its first tick while hidden ends it.
    if (!isVisible()) {
        follow_.stop();
        return;
    }
    const Orientation now = orientation_();
    // Only rotation and mirror are compared, so anything else in Orientation never causes a
    // redraw.
    if (now.rotation != shownOrientation_.rotation || now.mirror != shownOrientation_.mirror)
        redraw();
}

void PixelHealthView::redraw() {
    // Kept before drawing so followOrientation compares against the orientation the pictures were
    // drawn in.
    shownOrientation_ = orientation_();
    if (!health_) {
        origin_->setText(QStringLiteral("No pixel health yet: take a Full-OFF and a Full-ON reference"));
        defectMap_->setPixmap({});
        noiseMap_->setPixmap({});
        for (QLabel* label : counts_)
            label->setText(none);
        for (QLabel* label : {rows_, columns_, noiseMedian_, brightNoiseMedian_})
            label->setText(none);
        thresholds_->clear();
        return;
    }
    const PixelHealth& h = *health_;
    // Fast transformation keeps each sensor pixel a sharp 2 × 2 block of screen pixels (256 to
    // 512) instead of blending neighbours.
    const auto scaled = [](const QImage& picture) {
        return QPixmap::fromImage(
            picture.scaled(pictureSide, pictureSide, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    };
    defectMap_->setPixmap(scaled(defectPicture(h, shownOrientation_)));
    const QImage noise = noisePicture(h, shownOrientation_);
    // A null noise picture means no noise map; the text takes the empty pixmap's place.
    if (noise.isNull()) {
        noiseMap_->setPixmap({});
        noiseMap_->setText(QStringLiteral("No noise map: the references were read from a file"));
    } else {
        noiseMap_->setPixmap(scaled(noise));
    }
    for (int c = 0; c < pixelClassCount; ++c)
        counts_[c]->setText(QString::number(h.counts[c]));
    rows_->setText(lineList(h.rows));
    columns_->setText(lineList(h.columns));
    // A health read from a file has no map but may carry the file's median; "–" appears only when
    // both are missing.
    noiseMedian_->setText(h.noiseMap.empty() && h.noise.median == 0 ? none : nanoAmperes(h.noise.median));
    // A bright median of 0 means unknown.
    brightNoiseMedian_->setText(h.brightNoiseMedian > 0 ? nanoAmperes(h.brightNoiseMedian) : none);
    const HealthThresholds& t = h.thresholds;
    // When the response is unusable the dead threshold has no meaning, so a note replaces it; the
    // line departure thresholds are not shown.
    QString thresholds =
        h.responseUsable
            ? QStringLiteral("Dead below a response of %1 codes; ").arg(QString::number(t.deadBelow, 'f', 0))
            : QStringLiteral("Full-ON is not brighter than Full-OFF: no pixel is called dead; ");
    thresholds += QStringLiteral("hot above a dark level of %1 codes; noisy above %2 of dark noise.")
                      .arg(QString::number(t.hotAbove, 'f', 0))
                      .arg(nanoAmperes(t.noisyAbove));
    thresholds_->setText(thresholds);
}

} // namespace quorin::measure
