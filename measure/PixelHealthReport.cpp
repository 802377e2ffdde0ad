/*
 * Turns a PixelHealth into the operator's files and pictures, and reads it back. referencesHealth
 * gathers the capture's trimmed means and noise, fills a reference the capture lacks from the
 * calibration files when asked, and hands them to evaluatePixelHealth. Both pictures walk every
 * shown pixel through orientedPicture, which asks greyPosition for the board pixel it shows.
 * writePixelHealthFiles encodes the PNG in memory before anything is written, then passes the JSON
 * and the PNG together to writeWholeFiles. readPixelHealth rebuilds the classes from the defect
 * list and marks the listed lines again, so counts come from the classes rather than from the
 * file.
 */
#include "measure/PixelHealthReport.h"

#include "acquisition/CalibrationFiles.h"
#include "acquisition/FrameFormat.h"
#include "acquisition/JsonFile.h"
#include "acquisition/Quorin_VideoThread.h"
#include "acquisition/WholeFile.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace quorin::measure {
namespace {

constexpr int side = frame::side;

// Each pixel of the oriented picture from the board pixel it shows.
template <typename PixelOf>
QImage orientedPicture(Orientation orientation, QImage::Format format, PixelOf pixelOf) {
    // Each shown position (row, column) gives the board position it shows, and the board's
    // row-major index picks the value; setPixel takes x before y, so the column goes first.
    QImage picture(side, side, format);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const PixelPosition shown = greyPosition(orientation, {row, column});
            picture.setPixel(column, row, pixelOf(static_cast<std::size_t>(shown.row) * side + shown.column));
        }
    return picture;
}

QJsonArray numbers(const std::vector<int>& values) {
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

// A line number 0 … 255, or nothing.
std::optional<int> lineNumber(const QJsonValue& value) {
    // Qt holds every JSON number as a double, so whole numbers are accepted only in [0, side):
    // 3.5, -1, 256 and a string all give nothing.
    const double d = value.toDouble(-1);
    if (!value.isDouble() || d != std::floor(d) || d < 0 || d >= side)
        return std::nullopt;
    return static_cast<int>(d);
}

// Ascending line numbers, or nothing.
std::optional<std::vector<int>> lineNumbers(const QJsonValue& value) {
    // One bad entry rejects the whole list, not just that entry.
    if (!value.isArray())
        return std::nullopt;
    std::vector<int> lines;
    for (const QJsonValue& v : value.toArray()) {
        const std::optional<int> line = lineNumber(v);
        if (!line)
            return std::nullopt;
        lines.push_back(*line);
    }
    // Sorted and without duplicates to match PixelHealth's ascending lines: [5, 3, 5] becomes [3,
    // 5].
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::optional<PixelClass> classNamed(const QString& name) {
    // Starts at 1, so "good" is never a valid class: the defect list names only defective pixels,
    // and a "good" entry rejects the file.
    for (int c = 1; c < pixelClassCount; ++c)
        if (name == QLatin1String(pixelClassNames[c]))
            return static_cast<PixelClass>(c);
    return std::nullopt;
}

} // namespace

std::optional<PixelHealth> referencesHealth(const Quorin_VideoThread& capture, OtherReference missing) {
    std::vector<std::uint32_t> onMean = capture.onMean(), offMean = capture.offMean();
    std::vector<float> onNoise = capture.onNoise(), offNoise = capture.offNoise();
    // Only a reference the capture lacks is read from the files; one it has keeps its own noise.
    // An unreadable noise file leaves the noise empty.
    const auto fromFiles = [](Reference kind, std::vector<std::uint32_t>& mean, std::vector<float>& noise) {
        if (!mean.empty())
            return;
        mean = readMeanFile(calibrationPaths(kind).meanFile).means;
        noise = readNoiseFile(noisePath(kind)).value_or(std::vector<float>{});
    };
    if (missing == OtherReference::FromFiles) {
        fromFiles(Reference::FullOn, onMean, onNoise);
        fromFiles(Reference::FullOff, offMean, offNoise);
    }
    // The Full-ON noise may stay empty, which evaluatePixelHealth accepts; wrong sizes are left to
    // it, and it answers with a health without classes.
    if (onMean.empty() || offMean.empty() || offNoise.empty())
        return std::nullopt;
    return evaluatePixelHealth({onMean, offMean, offNoise, onNoise});
}

QString pixelHealthJsonPath() {
    return QStringLiteral("Calibration/pixel_health.json");
}

QString pixelHealthPicturePath() {
    return QStringLiteral("Calibration/pixel_health.png");
}

QImage defectPicture(const PixelHealth& health, Orientation orientation) {
    if (health.classes.size() != frame::pixelCount)
        return {};
    return orientedPicture(orientation, QImage::Format_RGB32, [&](std::size_t p) {
        return pixelClassColours[static_cast<std::size_t>(health.classes[p])];
    });
}

QImage noisePicture(const PixelHealth& health, Orientation orientation) {
    if (health.noiseMap.size() != frame::pixelCount)
        return {};
    // For example, a median of 0.02 nA puts white at 0.06 nA; a pixel at 0.03 nA has share 0.5 and
    // grey lround(127.5) = 128. A zero median leaves white at 0 and every pixel black instead of
    // dividing by zero.
    const double white = noisePictureSpan * health.noise.median;
    return orientedPicture(orientation, QImage::Format_RGB32, [&](std::size_t p) {
        const double share = white > 0 ? health.noiseMap[p] / white : 0.0;
        const int grey = static_cast<int>(std::lround(255 * std::clamp(share, 0.0, 1.0)));
        return qRgb(grey, grey, grey);
    });
}

QJsonObject pixelHealthJson(const PixelHealth& health, Orientation pictureOrientation) {
    QJsonObject counts;
    for (int c = 0; c < pixelClassCount; ++c)
        counts.insert(QLatin1String(pixelClassNames[c]), health.counts[c]);
    // The total of every class but good.
    counts.insert(QStringLiteral("defective"), health.defective());

    const HealthThresholds& t = health.thresholds;
    // The two constants are written for the reader only; readPixelHealth does not read them back.
    QJsonObject thresholds{
        {QStringLiteral("outlierSigmas"), health::outlierSigmas},
        {QStringLiteral("deadResponseBelow"), t.deadBelow},
        {QStringLiteral("hotDarkAbove"), t.hotAbove},
        {QStringLiteral("noisyDarkNoiseAbove"), t.noisyAbove},
        {QStringLiteral("rowDepartureBeyond"), t.rowDeparture},
        {QStringLiteral("columnDepartureBeyond"), t.columnDeparture},
        {QStringLiteral("lineDefectiveShare"), health::lineDefectiveShare},
    };
    QJsonObject panel{
        {QStringLiteral("responseUsable"), health.responseUsable},
        {QStringLiteral("responseMedian"), health.response.median},
        {QStringLiteral("responseSigma"), health.response.sigma},
        {QStringLiteral("darkMedian"), health.dark.median},
        {QStringLiteral("darkSigma"), health.dark.sigma},
        {QStringLiteral("darkNoiseMedian"), health.noise.median},
        {QStringLiteral("darkNoiseSigma"), health.noise.sigma},
        {QStringLiteral("brightNoiseMedian"), health.brightNoiseMedian},
    };
    QJsonObject units{
        {QStringLiteral("response"), QStringLiteral("codes")},
        {QStringLiteral("dark"), QStringLiteral("codes")},
        {QStringLiteral("noise"), QStringLiteral("nA")},
        {QStringLiteral("departure"), QStringLiteral("share of the neighbouring lines' median")}};
    // The orientation is recorded because the PNG is drawn turned, while the defect list below
    // stays in board coordinates.
    QJsonObject picture{{QStringLiteral("file"), QStringLiteral("pixel_health.png")},
                        {QStringLiteral("rotation"), pictureOrientation.rotation},
                        {QStringLiteral("mirror"), pictureOrientation.mirror}};
    // One entry per non-good pixel, line pixels included as "line"; board index 517 gives row 517
    // / 256 = 2 and column 517 % 256 = 5.
    QJsonArray defects;
    for (std::size_t p = 0; p < health.classes.size(); ++p)
        if (health.classes[p] != PixelClass::Good)
            defects.append(
                QJsonObject{{QStringLiteral("row"), static_cast<int>(p / side)},
                            {QStringLiteral("column"), static_cast<int>(p % side)},
                            {QStringLiteral("class"),
                             QLatin1String(pixelClassNames[static_cast<std::size_t>(health.classes[p])])}});
    return QJsonObject{{QStringLiteral("counts"), counts},
                       {QStringLiteral("rows"), numbers(health.rows)},
                       {QStringLiteral("columns"), numbers(health.columns)},
                       {QStringLiteral("thresholds"), thresholds},
                       {QStringLiteral("panel"), panel},
                       {QStringLiteral("units"), units},
                       {QStringLiteral("picture"), picture},
                       {QStringLiteral("defects"), defects}};
}

QString writePixelHealthFiles(const PixelHealth& health, Orientation orientation) {
    // Encoding first means a picture that cannot be made, such as the null image of a health
    // without classes, leaves both files untouched.
    QByteArray png;
    QBuffer picture(&png);
    if (!picture.open(QIODevice::WriteOnly) || !defectPicture(health, orientation).save(&picture, "PNG"))
        return QStringLiteral("Cannot write %1: the picture cannot be made").arg(pixelHealthPicturePath());
    // The return of writeWholeFiles is this function's message: empty when both were written.
    return writeWholeFiles(
        {{pixelHealthJsonPath(),
          QJsonDocument(pixelHealthJson(health, orientation)).toJson(QJsonDocument::Indented)},
         {pixelHealthPicturePath(), png}});
}

std::optional<PixelHealth> readPixelHealth(const QString& path) {
    const std::optional<QJsonObject> file = readJsonObject(path);
    if (!file)
        return std::nullopt;
    const QJsonObject& object = *file;
    const auto rows = lineNumbers(object.value(QStringLiteral("rows")));
    const auto columns = lineNumbers(object.value(QStringLiteral("columns")));
    const QJsonValue defects = object.value(QStringLiteral("defects"));
    // Rows, columns and defects are required; thresholds and panel below are not, and their
    // missing keys read as 0.
    if (!rows || !columns || !defects.isArray())
        return std::nullopt;

    PixelHealth health;
    health.rows = *rows;
    health.columns = *columns;
    // Every pixel starts good and each entry overwrites its pixel; of two entries for one pixel
    // the later wins.
    health.classes.assign(frame::pixelCount, PixelClass::Good);
    for (const QJsonValue& entry : defects.toArray()) {
        // A non-object entry becomes an empty object, so its row is missing and the whole file is
        // rejected.
        const QJsonObject defect = entry.toObject();
        const auto row = lineNumber(defect.value(QStringLiteral("row")));
        const auto column = lineNumber(defect.value(QStringLiteral("column")));
        const auto kind = classNamed(defect.value(QStringLiteral("class")).toString());
        if (!row || !column || !kind)
            return std::nullopt;
        health.classes[static_cast<std::size_t>(*row) * side + *column] = *kind;
    }
    // Makes every pixel of the listed rows and columns a Line pixel and fills the counts, which
    // are never read from the file.
    markDefectiveLines(health);

    const QJsonObject t = object.value(QStringLiteral("thresholds")).toObject();
    health.thresholds = {t.value(QStringLiteral("deadResponseBelow")).toDouble(),
                         t.value(QStringLiteral("hotDarkAbove")).toDouble(),
                         t.value(QStringLiteral("noisyDarkNoiseAbove")).toDouble(),
                         t.value(QStringLiteral("rowDepartureBeyond")).toDouble(),
                         t.value(QStringLiteral("columnDepartureBeyond")).toDouble()};
    const QJsonObject panel = object.value(QStringLiteral("panel")).toObject();
    // A file without the key counts as usable.
    health.responseUsable = panel.value(QStringLiteral("responseUsable")).toBool(true);
    health.response = {panel.value(QStringLiteral("responseMedian")).toDouble(),
                       panel.value(QStringLiteral("responseSigma")).toDouble()};
    health.dark = {panel.value(QStringLiteral("darkMedian")).toDouble(),
                   panel.value(QStringLiteral("darkSigma")).toDouble()};
    health.noise = {panel.value(QStringLiteral("darkNoiseMedian")).toDouble(),
                    panel.value(QStringLiteral("darkNoiseSigma")).toDouble()};
    // The noise map stays empty, so noisePicture gives a null image for a health read from a file.
    health.brightNoiseMedian = panel.value(QStringLiteral("brightNoiseMedian")).toDouble();
    return health;
}

} // namespace quorin::measure
