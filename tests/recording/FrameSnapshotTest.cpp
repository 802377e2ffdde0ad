// The snapshot of a frame as two TIFF images, read back with Debian's tifffile; and its failures,
// which name the file and leave what was there before.
#include "acquisition/FrameSnapshot.h"
#include "tests/recording/RecordingFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorin {
namespace {

using testing::FileSizeLimit;
using testing::patternFrame;
using testing::readWithPython;

// These three values both build the pattern frame and are passed to the Python reader, which
// checks the images against them, so the two sides stay in step.
constexpr int rangeFactor = 25;
constexpr int int0Time = 166;
constexpr std::uint64_t sequence = 12;

class FrameSnapshot : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Runs the reader in its tiff mode on both images, with the frame's sequence and conversion
    // values, and returns the JSON object it reports.
    static QJsonObject read(const QString& current, const QString& raw) {
        return readWithPython({"tiff", current, raw, QString::number(sequence), QString::number(rangeFactor),
                               QString::number(int0Time)});
    }

    QTemporaryDir dir;
    // Built once for each test and stamped with the time the fixture is constructed.
    const CapturedFramePtr frame =
        patternFrame(sequence, std::chrono::steady_clock::now(), rangeFactor, int0Time);
};

TEST_F(FrameSnapshot, CurrentsAsFloatAndRawCodesAsUnsignedReadBackExactly) {
    // An empty list means both images were written.
    EXPECT_EQ(writeFrameSnapshot(*frame, path("frame_current.tif"), path("frame_raw.tif")), QStringList());

    const QJsonObject found = read(path("frame_current.tif"), path("frame_raw.tif"));
    // These are numpy dtype strings: little-endian 32-bit float for the currents and 32-bit
    // unsigned for the raw codes.
    EXPECT_EQ(found["current"]["dtype"], "<f4");
    EXPECT_EQ(found["raw"]["dtype"], "<u4");
    for (const char* image : {"current", "raw"}) {
        EXPECT_EQ(found[image]["shape"].toArray(), (QJsonArray{256, 256})) << image;
        EXPECT_EQ(found[image]["pages"].toInt(), 1) << image;
    }
    EXPECT_EQ(found["current"]["description"], "current in nA, board pixel order");
    EXPECT_TRUE(found["rawFollowsPattern"].toBool());
    EXPECT_TRUE(found["currentFromRaw"].toBool());
}

TEST_F(FrameSnapshot, AMissingDirectoryNamesBothFiles) {
    const QString current = path("gone/frame_current.tif"), raw = path("gone/frame_raw.tif");
    const QStringList errors = writeFrameSnapshot(*frame, current, raw);
    // Both images fail, and the messages come in the order current, then raw.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("Cannot write " + current + ": ")) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith("Cannot write " + raw + ": ")) << errors[1].toStdString();
}

// A disk that refuses the images part of the way: the errors name the files, and the snapshot taken
// before under the same names is still there, whole.
TEST_F(FrameSnapshot, AFailedWriteKeepsThePreviousSnapshot) {
    const QString current = path("frame_current.tif"), raw = path("frame_raw.tif");
    ASSERT_EQ(writeFrameSnapshot(*frame, current, raw), QStringList());
    // A file that cannot be opened reads as an empty array, which then differs from a non-empty
    // earlier snapshot.
    const auto contents = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents(current);

    QStringList errors;
    {
        const FileSizeLimit limit(100000); // less than one image
        // Sequence 13 gives a different pattern from the snapshot already on disk.
        errors = writeFrameSnapshot(
            *patternFrame(sequence + 1, std::chrono::steady_clock::now(), rangeFactor, int0Time), current,
            raw);
    }
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("Cannot write " + current + ": ")) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith("Cannot write " + raw + ": ")) << errors[1].toStdString();
    EXPECT_EQ(contents(current), before);
    // The reader checks against sequence 12, so this holds only if the file still has the earlier
    // frame rather than part of the new one.
    EXPECT_TRUE(read(current, raw)["rawFollowsPattern"].toBool()) << "the earlier frame, whole";
}

} // namespace
} // namespace quorin
