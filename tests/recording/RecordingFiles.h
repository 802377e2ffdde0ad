// Shared by the recording file tests: frames holding a known pattern, and the reader of the files
// with Debian's h5py, tifffile and silx (read_recording.py, which checks the pattern on its side).
#pragma once

#include "acquisition/CapturedFrame.h"
#include "tests/support/FileSizeLimit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace quorin::testing {

// Sample of pixel p in the frame numbered `sequence`: every code from 0 to 2^20 − 1 occurs, small
// ones (no current) among them.
inline std::uint32_t patternSample(std::uint64_t sequence, std::size_t p) {
    return static_cast<std::uint32_t>((sequence * 7919 + p * 131) % (1u << 20));
}

inline CapturedFramePtr patternFrame(std::uint64_t sequence, std::chrono::steady_clock::time_point time,
                                     int rangeFactor, int int0Time) {
    auto frame = std::make_shared<CapturedFrame>();
    frame->samples.resize(frame::pixelCount);
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        frame->samples[p] = patternSample(sequence, p);
    frame->sequence = sequence;
    frame->time = time;
    frame->conversion.rangeFactor = rangeFactor;
    frame->conversion.int0Time = int0Time;
    return frame;
}

// What read_recording.py found; fails the test and returns an empty object when it could not read.
inline QJsonObject readWithPython(const QStringList& arguments) {
    QProcess reader;
    reader.start(QStringLiteral(QUORIN_DEBIAN_PYTHON3),
                 QStringList{QStringLiteral(QUORIN_READER_SCRIPT)} + arguments);
    const bool finished = reader.waitForFinished(60000);
    const QByteArray out = reader.readAllStandardOutput();
    EXPECT_TRUE(finished && reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0)
        << "read_recording.py " << arguments.join(' ').toStdString() << ":\n"
        << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

// What read_recording.py's `nexus` found for a recording of `frames` frames: the NeXus viewers' default
// plot is the file's own currents, as pictures in nA, reached from the root through the entry.
inline void expectFramesPlot(const QJsonObject& nexus, int frames) {
    EXPECT_EQ(nexus["rootDefault"], "entry");
    const QJsonObject plot = nexus["plot"].toObject();
    EXPECT_EQ(plot["path"], "/entry/data");
    EXPECT_EQ(plot["signal"], "current");
    EXPECT_EQ(plot["shape"].toArray(), (QJsonArray{frames, 256, 256}));
    EXPECT_EQ(plot["units"], "nA");
    EXPECT_EQ(plot["interpretation"], "image");
    EXPECT_EQ(plot["signalIs"], "frames/current");
    EXPECT_TRUE(plot["rawIsFrames"].toBool());
    const QJsonObject classes{{"entry", "NXentry"},
                              {"entry/data", "NXdata"},
                              {"entry/instrument", "NXinstrument"},
                              {"entry/instrument/detector", "NXdetector"}};
    EXPECT_EQ(nexus["classes"].toObject(), classes);
}

} // namespace quorin::testing
