// The two data files of a recording: current values and raw samples of every buffered frame.
//
// Layout of both: per frame 256 lines of 256 comma-terminated values (pixel order as received),
// then a trailer line ("Frame i" / "i") and two empty lines; LF line ends. The fast writers produce
// the same bytes as the QTextStream references beside them.
#pragma once

#include "acquisition/DoubleFormat.h"
#include "acquisition/SavedFrame.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

namespace quorin {

enum class FileWrite { Written, OpenFailed, WriteFailed };

struct DataFilePaths {
    QString currentValues; // <path>/<name>_<N>_Frames.csv
    QString rawSamples;    // <path>/<name>_<N>_Frames_raw data.csv
};
// Built as UTF-8 and turned back into text, so non-ASCII names survive.
DataFilePaths dataFilePaths(const QByteArray& savePath, const QString& saveName, int saveNumber);

// Each file, fast: one large write a frame. Each returns how far it got; a failed write stops that
// file. The currents of each frame are converted with the frame's own conversion. A file is written
// whole (WholeFile: an old one stays as it was when the new one fails) and by one writer: a file another
// program is writing is refused (OutputLock). `error`: "Cannot write <file>: <reason>", or
// "<file> is being written by another program", when it was not written.
FileWrite writeCurrentValueFile(const QString& path, std::span<const SavedFrame> frames,
                                QString* error = nullptr);
// `beforeFrame` is called with each frame's index before the frame is written.
FileWrite writeRawSampleFile(const QString& path, std::span<const SavedFrame> frames,
                             const std::function<void(std::size_t)>& beforeFrame = {},
                             QString* error = nullptr);

// The same files written plainly through QTextStream: the references of the fast writers.
FileWrite writeCurrentValueFileReference(const QString& path, std::span<const SavedFrame> frames);
FileWrite writeRawSampleFileReference(const QString& path, std::span<const SavedFrame> frames);

} // namespace quorin
