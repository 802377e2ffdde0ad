/*
 * Writes and reads the reference calibration files as comma-separated text. valueText lays out
 * per-pixel values for the mean, current and noise files. writeReferenceFiles builds those three
 * texts plus the stamp text and hands all four to writeWholeFiles in one call. readMeanFile and
 * readNoiseFile parse the files back and reject any whose count of values is not
 * frame::pixelCount. The mean reader also requires plain digits within 20 bits.
 */
#include "acquisition/CalibrationFiles.h"

#include "acquisition/WholeFile.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace quorin {
namespace {

template <typename WriteValue> QByteArray valueText(std::size_t count, WriteValue writeValue) {
    QByteArray text;
    QTextStream out(&text, QIODevice::WriteOnly);
    for (std::size_t p = 0; p < count; ++p) {
        writeValue(out, p);
        out << ',';
        // A line break follows every frame::side-th value, so each image row of pixels is one
        // line.
        if ((p + 1) % frame::side == 0)
            out << '\n';
    }
    // These are two line ends after the last row's own line end.
    out << "\n\n";
    out.flush();
    return text;
}

// Only plain digits: a sign, a decimal point or a blank makes the part no number.
bool parseUnsigned(QStringView part, std::uint32_t& value) {
    std::uint64_t v = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return false;
        // The sum is kept in 64 bits, so the check below catches a value past 32 bits before it
        // could wrap; "4294967296" fails on its last digit.
        v = v * 10 + static_cast<unsigned>(c.unicode() - u'0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    // An empty part leaves value at 0 but reports false.
    return !part.isEmpty();
}

// 2^20 - 1 = 1048575, the largest 20-bit code.
constexpr std::uint32_t largestCode = (1u << 20) - 1;

} // namespace

CalibrationPaths calibrationPaths(Reference kind) {
    if (kind == Reference::FullOn)
        return {QStringLiteral("Calibration/ON_calibration.csv"),
                QStringLiteral("Calibration/ON_Current_calibration.csv")};
    return {QStringLiteral("Calibration/OFF_calibration.csv"),
            QStringLiteral("Calibration/OFF_Current_calibration.csv")};
}

QByteArray meanFileText(std::span<const std::uint32_t> means) {
    return valueText(means.size(), [&](QTextStream& out, std::size_t p) { out << means[p]; });
}

QByteArray currentFileText(std::span<const std::uint32_t> means, Conversion conversion) {
    return valueText(means.size(),
                     [&](QTextStream& out, std::size_t p) { out << conversion.current(means[p]); });
}

QString writeReferenceFiles(Reference kind, std::span<const std::uint32_t> means, std::span<const float> noise,
                            Conversion conversion, const ReferenceStamp& stamp) {
    const CalibrationPaths paths = calibrationPaths(kind);
    const QString error =
        writeWholeFiles({{paths.meanFile, meanFileText(means)},
                         {paths.currentFile, currentFileText(means, conversion)},
                         {noisePath(kind), noiseFileText(noise)},
                         {referenceStampPath(), referenceStampsText(referenceStampPath(), kind, stamp)}});
    if (!error.isEmpty()) {
        qDebug() << "gg";
        return error;
    }
    qDebug() << "ok" << paths.meanFile;
    qDebug() << "ok" << paths.currentFile;
    qDebug() << "ok" << noisePath(kind);
    return {};
}

QString noisePath(Reference kind) {
    return kind == Reference::FullOn ? QStringLiteral("Calibration/ON_noise.csv")
                                     : QStringLiteral("Calibration/OFF_noise.csv");
}

QByteArray noiseFileText(std::span<const float> noise) {
    return valueText(noise.size(), [&](QTextStream& out, std::size_t p) { out << noise[p]; });
}

std::optional<std::vector<float>> readNoiseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    std::vector<float> noise;
    noise.reserve(frame::pixelCount);
    // Values are trimmed of blanks and line ends, and empty parts, such as those after each line's
    // last comma, are skipped.
    for (const QByteArray& part : file.readAll().split(',')) {
        const QByteArray value = part.trimmed();
        if (value.isEmpty())
            continue;
        bool ok = false;
        noise.push_back(value.toFloat(&ok)); // the C locale
        // Checking the size as values arrive stops a file with too many values at its first extra
        // one.
        if (!ok || noise.size() > frame::pixelCount)
            return std::nullopt;
    }
    if (noise.size() != frame::pixelCount)
        return std::nullopt;
    return noise;
}

MeanFile readMeanFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {{}, file.errorString()};
    const auto unusable = [](const QString& problem) { return MeanFile{{}, problem}; };
    std::vector<std::uint32_t> means;
    means.reserve(frame::pixelCount);
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // SkipEmptyParts drops the empty field after each line's final comma, whatever the line
        // ending.
        for (const QStringRef& part : line.splitRef(u',', Qt::SkipEmptyParts)) {
            std::uint32_t value = 0;
            if (!parseUnsigned(part, value))
                return unusable(QStringLiteral("\"%1\" is not a code").arg(part.left(20)));
            if (value > largestCode)
                return unusable(
                    QStringLiteral("%1 is beyond the largest code %2").arg(value).arg(largestCode));
            // The count is checked before the push, so value 65,537 is refused and the file is not
            // read further.
            if (means.size() == frame::pixelCount)
                return unusable(QStringLiteral("holds more than %1 values").arg(frame::pixelCount));
            means.push_back(value);
        }
    }
    if (means.size() != frame::pixelCount)
        return unusable(QStringLiteral("holds %1 of %2 values").arg(means.size()).arg(frame::pixelCount));
    return {std::move(means), {}};
}

} // namespace quorin
