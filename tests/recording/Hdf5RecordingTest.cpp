// The HDF5 recording, written by the threaded writer and read back with Debian's h5py: layout, types,
// attributes and values; the picture NeXus viewers open (Debian's silx); reading while it is written;
// and failures (full queue, a write refused by
// the disk, a file that cannot be made), each leaving a valid file with the frames written before.
#include "acquisition/Hdf5RecordingWriter.h"
#include "tests/recording/RecordingFiles.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <thread>

namespace quorin {
namespace {

using namespace std::chrono_literals;
using testing::expectFramesPlot;
using testing::FileSizeLimit;
using testing::patternFrame;
using testing::readWithPython;

constexpr int rangeFactor = 4;
constexpr int int0Time = 400;

RecordingMetadata tenNanoampRange() {
    RecordingMetadata m;
    m.title = QStringLiteral("probe");
    m.boardSerial = QStringLiteral("QRN-0042");
    m.currentRange = QStringLiteral("10nA");
    m.rangeFactor = rangeFactor;
    m.int0Time = int0Time;
    m.chipType = QStringLiteral("Type B");
    m.dacVoltages = {{QStringLiteral("GOA_DC2"), -3.5}, {QStringLiteral("Vscan_H"), 12.25}};
    m.frameRate = 5;
    m.cfgReg = 0x180;
    m.mode = QStringLiteral("GOA");
    m.calibrationMapsInUse = true;
    m.orientation = {270, true};
    m.programVersion = QStringLiteral("1.0");
    m.framesRequested = 30;
    return m;
}

// The board as tenNanoampRange() describes it, on the root and on the detector alike.
const QJsonObject boardAttributes{{"boardSerial", "QRN-0042"},  {"currentRange", "10nA"},
                                  {"rangeFactor", rangeFactor}, {"int0Time", int0Time},
                                  {"chipType", "Type B"},       {"dac_GOA_DC2", -3.5},
                                  {"dac_Vscan_H", 12.25},       {"frameRate", 5.0},
                                  {"CFG_REG", 0x180},           {"mode", "GOA"}};

// Waits for a counter the writer thread advances; the bound only ends a test that went wrong.
template <typename Condition> bool eventually(Condition condition) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class Hdf5Recording : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file(const char* name = "probe_30_Frames.h5") const {
        return dir.filePath(QString::fromUtf8(name));
    }

    CapturedFramePtr frame(std::uint64_t sequence) const {
        return patternFrame(sequence, start + sequence * 200ms, rangeFactor, int0Time);
    }

    // Pushes one frame and waits until the writer has written it or failed.
    bool pushAndWait(Hdf5RecordingWriter& writer, std::uint64_t sequence) const {
        const auto before = writer.framesWritten();
        return writer.push(frame(sequence)) &&
               eventually([&] { return writer.framesWritten() > before || writer.failed(); }) &&
               !writer.failed();
    }

    // Checks what h5py reads: `count` frames with the sequence numbers given, each holding its pattern.
    static void expectFrames(const QJsonObject& read, const std::vector<int>& sequences) {
        QJsonArray expected;
        for (int s : sequences)
            expected.append(s);
        EXPECT_EQ(read["sequence"].toArray(), expected);
        EXPECT_EQ(read["attrs"]["frameCount"].toInt(), int(sequences.size()));
        const QJsonArray frameShape{int(sequences.size()), 256, 256};
        EXPECT_EQ(read["datasets"]["raw"]["shape"].toArray(), frameShape);
        EXPECT_EQ(read["datasets"]["current"]["shape"].toArray(), frameShape);
        EXPECT_EQ(read["datasets"]["time"]["shape"].toArray(), QJsonArray{int(sequences.size())});
        EXPECT_TRUE(read["rawFollowsPattern"].toBool());
        EXPECT_TRUE(read["currentFromRaw"].toBool());
    }

    QTemporaryDir dir;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now() - 10s;
};

TEST_F(Hdf5Recording, LayoutTypesAttributesAndValuesAsAnalystsReadThem) {
    RecordingMetadata metadata = tenNanoampRange();
    metadata.defectMask.assign(frame::pixelCount, 0);
    metadata.defectMask[5] = metadata.defectMask[70000 % frame::pixelCount] = 1;
    Hdf5RecordingWriter writer(file(), metadata);
    for (std::uint64_t s : {0, 1, 2, 4, 5}) // frame 3 was not recorded
        ASSERT_TRUE(pushAndWait(writer, s));
    const auto outcome = writer.close();
    EXPECT_EQ(outcome.frames, 5u);
    EXPECT_EQ(outcome.error, QString());

    const QJsonObject read = readWithPython({"hdf5", file()});
    expectFrames(read, {0, 1, 2, 4, 5});
    const QJsonObject datasets = read["datasets"].toObject();
    const QJsonArray unlimitedFrames{QJsonValue(), 256, 256};
    const QJsonArray oneFrame{1, 256, 256};
    EXPECT_EQ(datasets["current"]["dtype"], "<f4");
    EXPECT_EQ(datasets["raw"]["dtype"], "<u4");
    EXPECT_EQ(datasets["time"]["dtype"], "<f8");
    EXPECT_EQ(datasets["sequence"]["dtype"], "<u8");
    for (const char* frames : {"current", "raw"}) {
        EXPECT_EQ(datasets[frames]["maxshape"].toArray(), unlimitedFrames) << frames;
        EXPECT_EQ(datasets[frames]["chunks"].toArray(), oneFrame) << frames;
    }
    EXPECT_EQ(datasets["time"]["maxshape"].toArray(), QJsonArray{QJsonValue()});
    EXPECT_EQ(datasets["current"]["attrs"]["units"], "nA");
    EXPECT_EQ(datasets["time"]["attrs"]["units"], "s");

    // Seconds since the first frame, from the frames' own steady-clock times.
    EXPECT_EQ(read["time"].toArray(), (QJsonArray{0.0, 0.2, 0.4, 0.8, 1.0}));
    const QString started = datasets["time"]["attrs"]["start"].toString();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)").match(started).hasMatch())
        << started.toStdString();
    const auto startedAt = QDateTime::fromString(started, Qt::ISODateWithMs);
    EXPECT_LE(std::abs(startedAt.secsTo(QDateTime::currentDateTimeUtc()) - 10), 2) << "first frame 10 s ago";

    QJsonObject expected = boardAttributes;
    for (const auto& [name, value] : {std::pair<const char*, QJsonValue>{"calibrationMapsInUse", 1},
                                      {"displayRotation", 270},
                                      {"displayMirror", 1},
                                      {"programVersion", "1.0"},
                                      {"framesRequested", 30},
                                      {"frameCount", 5},
                                      {"default", "entry"}})
        expected.insert(QString::fromLatin1(name), value);
    EXPECT_EQ(read["attrs"].toObject(), expected);
    const QJsonObject types{{"boardSerial", "utf-8, variable"},
                            {"currentRange", "utf-8, variable"},
                            {"rangeFactor", "<i4"},
                            {"int0Time", "<i4"},
                            {"chipType", "utf-8, variable"},
                            {"dac_GOA_DC2", "<f8"},
                            {"dac_Vscan_H", "<f8"},
                            {"frameRate", "<f8"},
                            {"CFG_REG", "<u2"},
                            {"mode", "utf-8, variable"},
                            {"calibrationMapsInUse", "|u1"},
                            {"displayRotation", "<i4"},
                            {"displayMirror", "|u1"},
                            {"programVersion", "utf-8, variable"},
                            {"framesRequested", "<u8"},
                            {"frameCount", "<u8"},
                            {"default", "utf-8, variable"}};
    EXPECT_EQ(read["attrTypes"].toObject(), types);

    const int frameBytes = 2 * 4 * 65536;
    EXPECT_LT(read["fileBytes"].toInt(), 5 * frameBytes + 128 * 1024)
        << "the room held for a next frame is let go";

    EXPECT_EQ(datasets["defectMask"]["dtype"], "|u1");
    EXPECT_EQ(datasets["defectMask"]["shape"].toArray(), (QJsonArray{256, 256}));
    EXPECT_EQ(read["defectMaskSum"].toInt(), 2);
}

TEST_F(Hdf5Recording, WithoutAFrameTheFileIsValidAndEmpty) {
    Hdf5RecordingWriter writer(file(), tenNanoampRange());
    EXPECT_EQ(writer.close().error, QString());

    const QJsonObject read = readWithPython({"hdf5", file()});
    expectFrames(read, {});
    EXPECT_EQ(read["rootObjects"].toArray(), (QJsonArray{"entry", "frames"})) << "no defect mask was given";

    const QJsonObject nexus = readWithPython({"nexus", file()});
    expectFramesPlot(nexus, 0);
    EXPECT_EQ(nexus["entry"].toObject(), (QJsonObject{{"title", "probe"}})) << "no frame, no time";
}

// NeXus viewers open the file as pictures of its currents; its entry is titled with the recording's
// name and timed by its first and last frame, and describes the board as its detector, as the root does.
TEST_F(Hdf5Recording, OpensAsPicturesOfTheCurrentsInNexusViewers) {
    Hdf5RecordingWriter writer(file(), tenNanoampRange());
    for (std::uint64_t s : {0, 1, 2, 4, 5})
        ASSERT_TRUE(pushAndWait(writer, s));
    ASSERT_EQ(writer.close().error, QString());

    const QJsonObject nexus = readWithPython({"nexus", file()});
    expectFramesPlot(nexus, 5);
    const QJsonObject entry = nexus["entry"].toObject();
    EXPECT_EQ(entry["title"], "probe");
    EXPECT_EQ(entry["start_time"], nexus["frameTimeStart"]);
    const auto started = QDateTime::fromString(entry["start_time"].toString(), Qt::ISODateWithMs);
    const auto ended = QDateTime::fromString(entry["end_time"].toString(), Qt::ISODateWithMs);
    EXPECT_EQ(started.msecsTo(ended), 1000) << "the last frame came 1 s after the first";

    QJsonObject detector = nexus["detector"].toObject();
    EXPECT_EQ(detector.take("NX_class"), "NXdetector");
    EXPECT_EQ(detector, boardAttributes);
    EXPECT_TRUE(nexus["detectorTypesAsRoot"].toBool());
}

// A reader in single-writer/multiple-reader mode opens the file while the recording goes on, and
// sees each frame once it is written; the writer then goes on undisturbed.
TEST_F(Hdf5Recording, IsReadWhileItIsWritten) {
    Hdf5RecordingWriter writer(file(), tenNanoampRange());
    for (std::uint64_t s = 0; s < 3; ++s)
        ASSERT_TRUE(pushAndWait(writer, s));
    expectFrames(readWithPython({"hdf5", file(), "--swmr"}), {0, 1, 2});
    const QJsonObject nexus = readWithPython({"nexus", file(), "--swmr"});
    expectFramesPlot(nexus, 3);
    EXPECT_EQ(QDateTime::fromString(nexus["entry"]["start_time"].toString(), Qt::ISODateWithMs)
                  .msecsTo(QDateTime::fromString(nexus["entry"]["end_time"].toString(), Qt::ISODateWithMs)),
              400)
        << "the end follows the newest frame";

    for (std::uint64_t s = 3; s < 5; ++s)
        ASSERT_TRUE(pushAndWait(writer, s));
    expectFrames(readWithPython({"hdf5", file(), "--swmr"}), {0, 1, 2, 3, 4});

    EXPECT_EQ(writer.close().frames, 5u);
    expectFrames(readWithPython({"hdf5", file()}), {0, 1, 2, 3, 4});
}

// The acquisition thread never waits: when the queue is full the recording fails and says so, takes
// no more frames, and the file holds every frame the writer accepted.
TEST_F(Hdf5Recording, AFullQueueFailsTheRecordingAndKeepsEveryFrameAccepted) {
    std::vector<CapturedFramePtr> frames;
    for (std::uint64_t s = 0; s < 32; ++s)
        frames.push_back(frame(s));
    Hdf5RecordingWriter writer(file(), tenNanoampRange(), 2);
    std::uint64_t accepted = 0;
    while (accepted < frames.size() && writer.push(frames[accepted])) // far faster than any disk
        ++accepted;
    const QString fellBehind = "Cannot write " + file() + ": the disk fell behind the board";
    EXPECT_EQ(writer.error(), fellBehind);
    EXPECT_FALSE(writer.push(frame(accepted + 1))) << "a failed writer takes no frames";

    const auto outcome = writer.close();
    EXPECT_EQ(outcome.frames, accepted);
    EXPECT_EQ(outcome.error, fellBehind);
    std::vector<int> sequences(accepted);
    std::iota(sequences.begin(), sequences.end(), 0);
    expectFrames(readWithPython({"hdf5", file()}), sequences);
}

// A close that cannot wait for the whole queue (here it may not wait at all) lets the waiting frames
// go with an error, and the file keeps the frames written before, valid.
TEST_F(Hdf5Recording, AClosePastItsBoundKeepsTheFramesWrittenAndSaysTheRestWereNot) {
    std::vector<CapturedFramePtr> frames;
    for (std::uint64_t s = 0; s < 200; ++s) // some tens of milliseconds of writing, queued at once
        frames.push_back(frame(s));
    Hdf5RecordingWriter writer(file(), tenNanoampRange(), 256, 0ms);
    for (const auto& f : frames)
        ASSERT_TRUE(writer.push(f));
    const auto outcome = writer.close();
    EXPECT_EQ(outcome.error, "Cannot write " + file() + ": the disk fell behind the board");
    EXPECT_LT(outcome.frames, 200u);
    std::vector<int> sequences(outcome.frames);
    std::iota(sequences.begin(), sequences.end(), 0);
    expectFrames(readWithPython({"hdf5", file()}), sequences);
}

struct DiskRoom {
    const char* what;
    rlim_t bytes; // the largest file the process may write
    std::uint64_t fewestFrames, mostFrames;
    bool backlog = false; // every frame queued at once: the writer flushes only now and then
};

class Hdf5RecordingOnAFullDisk : public Hdf5Recording, public ::testing::WithParamInterface<DiskRoom> {};

// The disk fills up during the recording: the writer fails naming the file and the reason, and the
// file closes valid with every frame written before.
TEST_P(Hdf5RecordingOnAFullDisk, TheRecordingStopsAndTheFileKeepsTheFramesBefore) {
    std::uint64_t written = 0;
    QString error;
    {
        const FileSizeLimit limit(GetParam().bytes);
        Hdf5RecordingWriter writer(file(), tenNanoampRange());
        ASSERT_EQ(writer.error(), QString());
        if (GetParam().backlog) {
            // Made beforehand, so the writer meets a backlog; it may fill the disk before the last
            // is pushed, and then refuses the rest.
            std::vector<CapturedFramePtr> backlog;
            for (std::uint64_t s = 0; s < 20; ++s)
                backlog.push_back(frame(s));
            for (CapturedFramePtr& f : backlog)
                if (!writer.push(std::move(f)))
                    break;
            ASSERT_TRUE(eventually([&] { return writer.failed(); }));
        } else {
            for (std::uint64_t s = 0; s < 20 && pushAndWait(writer, s);)
                ++s;
        }
        written = writer.framesWritten();
        error = writer.error();
        EXPECT_FALSE(writer.push(frame(20)));
        const auto outcome = writer.close();
        EXPECT_EQ(outcome.frames, written);
        EXPECT_EQ(outcome.error, error);
    }
    // The reason is the system's own text, in the language of the process locale.
    EXPECT_EQ(error, "Cannot write " + file() + ": " + qt_error_string(EFBIG));
    EXPECT_GE(written, GetParam().fewestFrames);
    EXPECT_LE(written, GetParam().mostFrames);
    std::vector<int> sequences(written);
    std::iota(sequences.begin(), sequences.end(), 0);
    expectFrames(readWithPython({"hdf5", file()}), sequences);

    // Its viewers see the frames it holds, the entry ending with the last of them.
    const QJsonObject nexus = readWithPython({"nexus", file()});
    expectFramesPlot(nexus, static_cast<int>(written));
    if (written > 0) {
        const QJsonObject entry = nexus["entry"].toObject();
        EXPECT_EQ(QDateTime::fromString(entry["start_time"].toString(), Qt::ISODateWithMs)
                      .msecsTo(QDateTime::fromString(entry["end_time"].toString(), Qt::ISODateWithMs)),
                  200 * static_cast<qint64>(written - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Room, Hdf5RecordingOnAFullDisk,
                         ::testing::Values(DiskRoom{"ForAFewFrames", 3 << 20, 2, 5},
                                           DiskRoom{"ForAFewFramesOfABacklog", 3 << 20, 2, 5, true},
                                           DiskRoom{"ForNoFrame", 300 << 10, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

struct UnwritablePlace {
    const char* what;
    QString (*path)(const QTemporaryDir&);
    int reason; // errno, whose text is the system's own in the process locale
};

class Hdf5RecordingCannotStart : public ::testing::TestWithParam<UnwritablePlace> {};

TEST_P(Hdf5RecordingCannotStart, TheErrorNamesTheFileAndNoFrameIsTaken) {
    QTemporaryDir dir;
    const QString path = GetParam().path(dir);
    Hdf5RecordingWriter writer(path, tenNanoampRange());
    const QString expected = "Cannot write " + path + ": " + qt_error_string(GetParam().reason);
    EXPECT_EQ(writer.error(), expected);
    EXPECT_FALSE(writer.push(patternFrame(0, std::chrono::steady_clock::now(), rangeFactor, int0Time)));
    EXPECT_EQ(writer.close().error, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Hdf5RecordingCannotStart,
    ::testing::Values(
        UnwritablePlace{"DirectoryGone",
                        [](const QTemporaryDir& d) { return d.filePath("gone/probe_30_Frames.h5"); }, ENOENT},
        UnwritablePlace{"PathIsADirectory", [](const QTemporaryDir& d) { return d.path(); }, EISDIR},
        UnwritablePlace{"DiskFull",
                        [](const QTemporaryDir& d) {
                            QFile::link(QStringLiteral("/dev/full"), d.filePath("full.h5"));
                            return d.filePath("full.h5");
                        },
                        ENOSPC},
        // Names the system refuses are refused with its reason, never with an abort.
        UnwritablePlace{"NameTooLong", [](const QTemporaryDir& d) { return d.filePath(QString(300, u'n')); },
                        ENAMETOOLONG},
        UnwritablePlace{"ThroughASymlinkLoop",
                        [](const QTemporaryDir& d) {
                            QFile::link(d.filePath("loop"), d.filePath("loop"));
                            return d.filePath("loop/probe_30_Frames.h5");
                        },
                        ELOOP}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorin
