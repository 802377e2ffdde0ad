/*
 * Writes a recording's frames as two CSV files, one of currents and one of raw samples, in a
 * single layout. writeFrames holds the output lock and opens a WholeFile. It builds each frame's
 * text in one buffer (256 decoded and formatted rows, then the trailer) and writes it in a single
 * call; commit decides the result. writeFramesReference writes the same layout value by value
 * through QTextStream, and dataFilePaths names the two files.
 */
#include "acquisition/DataExport.h"

#include "acquisition/CalibrationFiles.h"
#include "acquisition/OutputLock.h"
#include "acquisition/WholeFile.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstring>

namespace quorin {
namespace {

// The longest frame text: 65,536 values with their commas, 256 line ends, the trailer with its two
// empty lines, and what the formatting may touch beyond the last value.
constexpr std::size_t frameTextRoom =
    frame::pixelCount * (maxDoubleText + 1) + frame::side + 32 + formatDoubleRoom;

char* appendText(char* out, const char* text) {
    // text must be NUL-terminated; the NUL is not copied, and the returned pointer sits just after
    // the last character.
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

using Row = std::span<const std::uint32_t, frame::side>;

// Writes every frame, its lines of values and its trailer, one write a frame; stops at the first
// write that fails. `formatRow` writes one line of a frame's values with their commas.
template <typename FormatRow>
FileWrite writeFrames(const QString& path, std::span<const SavedFrame> frames, const char* trailerPrefix,
                      const std::function<void(std::size_t)>& beforeFrame, QString* error,
                      FormatRow formatRow) {
    // Stores the reason only when the caller asked for one, and passes the result through.
    const auto failed = [error](FileWrite result, const QString& why) {
        if (error)
            *error = why;
        return result;
    };
    const OutputLock lock(path);
    // Refused before the file is opened.
    if (!lock.held())
        return failed(FileWrite::OpenFailed, lock.error());
    WholeFile file(path, WholeFile::Sync::ByTheSystem); // hundreds of megabytes: the disk catches up later
    if (file.failed())
        return failed(FileWrite::OpenFailed, file.error());
    std::array<std::uint32_t, frame::side> samples;
    // One buffer sized for the longest frame text is reused for every frame, so the formatters
    // write into it without checking room.
    std::vector<char> text(frameTextRoom);
    // Stops after the first failed write; commit then reports it with the file's error.
    for (std::size_t i = 0; i < frames.size() && !file.failed(); ++i) {
        char* out = text.data();
        for (std::size_t row = 0; row < frame::side; ++row) {
            // Decodes the row's 256 samples, starting at pixel row × 256.
            frames[i].decode(row * frame::side, samples);
            out = formatRow(out, frames[i], Row(samples));
            *out++ = '\n';
        }
        out = appendText(out, trailerPrefix);
        // The trailer number is the frame's index in this span, counted from 0.
        out = formatUnsigned(out, static_cast<std::uint32_t>(i));
        out = appendText(out, "\n\n\n");
        // Called once the frame's text is built and before it is written.
        if (beforeFrame)
            beforeFrame(i);
        file.write(text.data(), static_cast<qint64>(out - text.data()));
    }
    return file.commit() ? FileWrite::Written : failed(FileWrite::WriteFailed, file.error());
}

template <typename WriteValue>
FileWrite writeFramesReference(const QString& path, std::span<const SavedFrame> frames,
                               const char* trailerPrefix, WriteValue writeValue) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return FileWrite::OpenFailed;
    QTextStream out(&file);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (std::size_t p = 0; p < frame::pixelCount; ++p) {
            writeValue(out, frames[i], frames[i].sample(p));
            out << ',';
            if ((p + 1) % frame::side == 0)
                out << '\n';
        }
        out << trailerPrefix << i << '\n' << '\n' << '\n';
    }
    out.flush();
    // Checked after the flush and again after close, since closing writes what is still buffered.
    const bool written = out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
    file.close();
    return written && file.error() == QFileDevice::NoError ? FileWrite::Written : FileWrite::WriteFailed;
}

} // namespace

DataFilePaths dataFilePaths(const QByteArray& savePath, const QString& saveName, int saveNumber) {
    // Joined as UTF-8 bytes. Name "run" and number 3 under "/data" give /data/run_3_Frames.csv and
    // /data/run_3_Frames_raw data.csv.
    const QByteArray stem = savePath + '/' + saveName.toUtf8() + '_' + QByteArray::number(saveNumber);
    return {QString::fromUtf8(stem + "_Frames" + ".csv"),
            QString::fromUtf8(stem + "_Frames_" + "raw data" + ".csv")};
}

FileWrite writeCurrentValueFile(const QString& path, std::span<const SavedFrame> frames, QString* error) {
    return writeFrames(
        path, frames, "Frame ", {}, error, [](char* out, const SavedFrame& frame, Row samples) {
            // Each frame's own conversion is used, read once per row.
            const Conversion conversion = frame.conversion();
            std::array<double, frame::side> currents;
            std::ranges::transform(samples, currents.begin(),
                                   [=](std::uint32_t sample) { return conversion.current(sample); });
            return formatCommaTerminated(out, currents);
        });
}

FileWrite writeRawSampleFile(const QString& path, std::span<const SavedFrame> frames,
                             const std::function<void(std::size_t)>& beforeFrame, QString* error) {
    return writeFrames(path, frames, "", beforeFrame, error, [](char* out, const SavedFrame&, Row samples) {
        return formatCommaTerminated(out, samples);
    });
}

FileWrite writeCurrentValueFileReference(const QString& path, std::span<const SavedFrame> frames) {
    return writeFramesReference(path, frames, "Frame ",
                                [](QTextStream& out, const SavedFrame& frame, std::uint32_t sample) {
                                    out << frame.conversion().current(sample);
                                });
}

FileWrite writeRawSampleFileReference(const QString& path, std::span<const SavedFrame> frames) {
    return writeFramesReference(
        path, frames, "", [](QTextStream& out, const SavedFrame&, std::uint32_t sample) { out << sample; });
}

} // namespace quorin
