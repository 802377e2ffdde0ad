// The recording hooks of the acquisition loop, driven directly: data buffering and export, the
// numbering of pictures and video frames, and what the window hears of it.
#include "acquisition/Quorin_VideoThread.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <future>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorin {
namespace {

using RawBytes = std::vector<std::uint32_t>; // decoded, as the loop publishes a frame

// A decoded frame whose every one of frame::pixelCount pixels holds the same sample, so any pixel
// of the written files shows which frame it came from.
RawBytes rawFrame(std::uint32_t sample) {
    return RawBytes(frame::pixelCount, sample);
}

// A file that cannot be opened reads as an empty string.
std::string readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The frame count and the size of the last frame decoded; zero frames means the file was absent or
// nothing in it decoded.
struct VideoFile {
    int frames = 0;
    cv::Size size;
};
// Frames are counted by reading until the capture yields no more, so the count is what a reader
// actually gets back, not what the container claims.
VideoFile readVideo(const QString& path) {
    VideoFile video;
    if (!QFile::exists(path))
        return video;
    cv::VideoCapture capture(path.toStdString());
    cv::Mat frame;
    while (capture.read(frame)) {
        ++video.frames;
        video.size = frame.size();
    }
    return video;
}

// Drives the thread's recorder with no window. Each test runs inside its own temporary directory,
// which is also made the working directory.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The reference writers and readAll("expected.csv") below use relative names, which must
        // land in the temporary directory too.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }

    Recorder& recorder() { return thread.recorder(); }
    QString output(const QString& name) const { return dir.filePath(name); }

    // A recording of N frames named "probe" into the test's directory, CSV only.
    void arm(int frames, std::optional<RecordingPlan::Pictures> pictures = std::nullopt) {
        // With no pictures the plan records only the data files, named from "probe" and N, e.g.
        // probe_3_Frames.csv.
        RecordingPlan plan;
        plan.directory = dir.path().toUtf8();
        plan.name = QStringLiteral("probe");
        plan.frames = frames;
        plan.pictures = pictures;
        recorder().arm(std::move(plan));
    }
    void armPictures(int frames, bool pictures, bool video) {
        arm(frames, RecordingPlan::Pictures{pictures, video});
    }

    // Packs samples and conversion into a shared CapturedFrame, the form in which the loop hands
    // frames to the recorder.
    static CapturedFramePtr published(const RawBytes& samples, Conversion conversion) {
        auto frame = std::make_shared<CapturedFrame>();
        frame->samples = samples;
        frame->conversion = conversion;
        return frame;
    }
    void recordRaw(const RawBytes& frame, Conversion conversion = {}) {
        recorder().recordRawFrame(published(frame, conversion));
    }

    QTemporaryDir dir;
    Quorin_VideoThread thread;
    // Counts saveDialog emissions, the progress notifications the window would hear.
    QSignalSpy progress{&thread, &Quorin_VideoThread::saveDialog};
};

// finishExports after each frame waits out any export, so the third pass sees the finished state
// rather than a pending one.
TEST_F(RecorderTest, DataBuffersNFramesThenExportsThem) {
    arm(3);
    std::vector<int> seen;
    const std::vector<RawBytes> raw{rawFrame(5000), rawFrame(4095), rawFrame(0x12345)};
    for (const RawBytes& frame : raw) {
        // Nothing is written before the N-th frame arrives.
        EXPECT_FALSE(QFile::exists(output("probe_3_Frames.csv")));
        recordRaw(frame);
        recorder().finishExports();
        seen.push_back(recorder().progress());
    }
    // Progress counts buffered frames, 1 then 2; once the third frame completes N=3 and the export
    // ends, it reads -100.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, -100}));
    EXPECT_EQ(progress.count(), 4); // one per buffered frame and one after the export
    EXPECT_FALSE(thread.isSaveData());

    // The expected files come from the reference writers fed the same three frames with the
    // default Conversion, and are compared byte for byte.
    std::vector<SavedFrame> frames;
    for (const RawBytes& frame : raw)
        frames.emplace_back(FrameSamples(frame.data(), frame::pixelCount), Conversion{});
    ASSERT_EQ(writeCurrentValueFileReference("expected.csv", frames), FileWrite::Written);
    ASSERT_EQ(writeRawSampleFileReference("expected_raw.csv", frames), FileWrite::Written);
    EXPECT_TRUE(readAll(output("probe_3_Frames.csv")) == readAll("expected.csv"));
    EXPECT_TRUE(readAll(output("probe_3_Frames_raw data.csv")) == readAll("expected_raw.csv"));
    EXPECT_EQ(recorder().lastExport().serial, 1);
    EXPECT_TRUE(recorder().lastExport().failures.isEmpty());
    EXPECT_FALSE(recorder().lastExport().failed);
}

// A confirmation during a recording may lower N below what is buffered: the next frame exports, into
// files named by the number of frames they hold.
TEST_F(RecorderTest, LoweredNumberEndsTheRecording) {
    // Two frames are buffered under N=5 before arm(1) lowers N to 1, below the two already held.
    arm(5);
    recordRaw(rawFrame(5000));
    recordRaw(rawFrame(5000));
    arm(1);
    // This frame exports all three buffered frames, so the file is named probe_3 and no probe_1
    // file appears.
    recordRaw(rawFrame(5000));
    recorder().finishExports();
    EXPECT_EQ(recorder().progress(), -100);
    EXPECT_FALSE(thread.isSaveData());
    EXPECT_FALSE(QFile::exists(output("probe_1_Frames.csv")));
    const std::string raw = readAll(output("probe_3_Frames_raw data.csv"));
    // Each frame takes 256 + 3 lines, so three frames give 777 newlines.
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 3 * (256 + 3));
    EXPECT_EQ(raw.substr(raw.size() - 5), "\n2\n\n\n");
}

// A plain file stands where the directory should be, so every open beneath it fails with ENOTDIR.
TEST_F(RecorderTest, UnwritableDirectoryIsReportedNotHidden) {
    QFile plain(output("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    RecordingPlan plan;
    plan.directory = output("plain").toUtf8();
    plan.name = QStringLiteral("probe");
    plan.frames = 1;
    recorder().arm(std::move(plan));
    testing::internal::CaptureStdout();
    recordRaw(rawFrame(5000));
    recorder().finishExports();
    // Each of the two data files reports its own failed open.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open failed\nopen failed\n");
    EXPECT_EQ(
        recorder().lastExport().failures,
        (QStringList{"Cannot write " + output("plain/probe_1_Frames.csv") + ": " + qt_error_string(ENOTDIR),
                     "Cannot write " + output("plain/probe_1_Frames_raw data.csv") + ": " +
                         qt_error_string(ENOTDIR)}));
    EXPECT_TRUE(recorder().lastExport().failed);
    // A failed export still ends the recording, with the same -100 as a successful one.
    EXPECT_EQ(recorder().progress(), -100);
}

// The export runs on its own worker: the loop's hook returns at once, and what the files hold is what
// was buffered and armed when the recording reached N, whatever the window arms meanwhile.
TEST_F(RecorderTest, ExportRunsBesideTheLoopWithWhatWasArmedAtN) {
    // The exporter blocks on this future until release, which shows that recordRaw returns while
    // the export is still pending.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<DataExportJob> exported;
    recorder().setDataExporter([&, released](const DataExportJob& job) {
        released.wait();
        exported.push_back(job);
        return writeDataFiles(job);
    });
    QSignalSpy finished(&thread, &Quorin_VideoThread::exportsFinished);
    arm(2);
    recordRaw(rawFrame(5000), {4, 400});
    // Frame 2 of N=2 hands the job to the worker, and progress stays at 2 until the worker
    // finishes.
    recordRaw(rawFrame(6000), {4, 400}); // the N-th: hands the export off and returns
    EXPECT_EQ(recorder().exportsPending(), 1u);
    EXPECT_EQ(recorder().progress(), 2);
    // Arming N=30 now must not reach the job already handed off: the checks below still find 2
    // frames with {4, 400}.
    arm(30); // a confirmation while the files are written

    release.set_value();
    // After release, finishExports waits for the worker, so the counts and the file below are
    // final.
    recorder().finishExports();
    EXPECT_EQ(recorder().exportsPending(), 0u);
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].frames.size(), 2u);
    EXPECT_EQ(exported[0].frames[1].conversion(), (Conversion{4, 400}));
    EXPECT_TRUE(QFile::exists(output("probe_2_Frames.csv")));
}

// A recording goes on across a stop of the capture, and the range may change meanwhile: each frame's
// currents are written with the factor and integration time that frame was taken with.
TEST_F(RecorderTest, EachFrameIsConvertedWithItsOwnConversion) {
    // Each frame carries a different factor and integration time, so the currents show which
    // conversion was applied to which frame.
    arm(3);
    const Conversion taken[] = {{25, 166}, {4, 400}, {4, 4000}};
    for (const Conversion& conversion : taken)
        recordRaw(rawFrame(600000), conversion);
    recorder().finishExports();
    const QStringList lines =
        QString::fromStdString(readAll(output("probe_3_Frames.csv"))).split(QLatin1Char('\n'));
    for (int i = 0; i < 3; ++i) {
        // The first value of frame i sits on line i × 259, the first column of that frame's first
        // row.
        const QString first = lines.value(i * (256 + 3)).section(QLatin1Char(','), 0, 0);
        EXPECT_NEAR(first.toDouble(), taken[i].current(600000), 1e-5 * taken[i].current(600000))
            << "frame " << i;
    }
}

// A single-channel 8-bit image of frame::side × frame::side at one grey level, standing for an
// oriented display frame.
cv::Mat greyFrame(int level) {
    return cv::Mat(frame::side, frame::side, CV_8UC1, cv::Scalar(level));
}

// Which outputs are armed, and the exact stdout the recording prints when it completes.
struct OutputCase {
    bool pictures;
    bool video;
    const char* message;
};

TEST_F(RecorderTest, PicturesAndVideoCountTheirOwnFrames) {
    // With both outputs armed only the video's message is printed.
    const OutputCase cases[] = {{true, false, "picture saved successfully.\n"},
                                {false, true, "video saved successfully.\n"},
                                {true, true, "video saved successfully.\n"}};
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(std::string(c.pictures ? "pictures " : "") + (c.video ? "video" : ""));
        // The directory is shared between cases, so files left by an earlier case are removed
        // before this one.
        QDir(output("probepic")).removeRecursively();
        QFile::remove(output("probe_output_video.mp4"));
        armPictures(3, c.pictures, c.video);
        testing::internal::CaptureStdout();
        // Levels 40, 80 and 120 let each picture's pixel show it was numbered from 1 in arrival
        // order.
        for (int k = 1; k <= 3; ++k)
            recorder().recordOrientedFrame(greyFrame(40 * k));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        // After the third frame the recording has reached N and both flags are clear.
        EXPECT_FALSE(thread.isSavePicture());
        EXPECT_FALSE(thread.isSaveVideo());

        for (int k = 1; k <= 3; ++k) {
            const QString file = output("probepic/probe_%1.png").arg(k);
            if (!c.pictures) {
                EXPECT_FALSE(QFile::exists(file));
                continue;
            }
            const cv::Mat picture = cv::imread(file.toStdString(), cv::IMREAD_UNCHANGED);
            ASSERT_EQ(picture.type(), CV_8UC1);
            EXPECT_EQ(picture.size(), cv::Size(256, 256));
            EXPECT_EQ(picture.at<std::uint8_t>(0, 0), 40 * k) << "picture " << k;
        }
        const VideoFile video = readVideo(output("probe_output_video.mp4"));
        EXPECT_EQ(video.frames, c.video ? 3 : 0);
        if (c.video) {
            EXPECT_EQ(video.size, cv::Size(256, 256));
        }
    }
}

// An output that could not be written is not announced as saved; the operator hears of it once.
TEST_F(RecorderTest, LostPicturesAndVideoAreReportedNotAnnounced) {
    // A directory with a child inside sits where picture 2 and the video would be written, so
    // those two writes fail while picture 1 succeeds.
    ASSERT_TRUE(QDir().mkpath(output("probepic/probe_2.png/kept")));
    ASSERT_TRUE(QDir().mkpath(output("probe_output_video.mp4/kept")));
    const QString lostPicture = QStringLiteral("Cannot write 1 of 2 pictures to ") + output("probepic");
    const QString lostVideo = QStringLiteral("Cannot write ") + output("probe_output_video.mp4");
    struct LostCase {
        bool pictures;
        bool video;
        QStringList lost;
    };
    const LostCase cases[] = {
        {true, false, {lostPicture}}, {false, true, {lostVideo}}, {true, true, {lostPicture, lostVideo}}};
    for (const LostCase& c : cases) {
        SCOPED_TRACE(std::string(c.pictures ? "pictures " : "") + (c.video ? "video" : ""));
        QSignalSpy lost(&thread, &Quorin_VideoThread::recordingLost);
        armPictures(2, c.pictures, c.video);
        testing::internal::CaptureStdout();
        recorder().recordOrientedFrame(greyFrame(10));
        recorder().recordOrientedFrame(greyFrame(20));
        // A lost output prints no success line.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // One recordingLost signal is emitted per lost output.
        EXPECT_EQ(lost.count(), c.lost.size());
        EXPECT_EQ(recorder().takeLostOutputs(), c.lost);
        // takeLostOutputs hands over the list and empties it, so the operator hears of each loss
        // once.
        EXPECT_TRUE(recorder().takeLostOutputs().isEmpty());
        EXPECT_EQ(QFile::exists(output("probepic/probe_1.png")), c.pictures);
        // Picture 1 is removed so the next case's existence check is not met by this case's file.
        QFile::remove(output("probepic/probe_1.png"));
    }
}

TEST_F(RecorderTest, OneFrameVideoReadsBack) {
    // With N=1 the video is finished after a single frame and still reads back.
    armPictures(1, false, true);
    recorder().recordOrientedFrame(greyFrame(200));
    const VideoFile video = readVideo(output("probe_output_video.mp4"));
    EXPECT_EQ(video.frames, 1);
    EXPECT_EQ(video.size, cv::Size(256, 256));
}

// A new capture numbers pictures from 1 again and replaces them.
TEST_F(RecorderTest, NewCaptureNumbersFromOneAgain) {
    armPictures(3, true, false);
    recorder().recordOrientedFrame(greyFrame(10));
    recorder().recordOrientedFrame(greyFrame(20));
    // A new capture restarts the numbering, so the third frame overall becomes picture 1 and
    // replaces the earlier one.
    recorder().runStarted();
    recorder().recordOrientedFrame(greyFrame(30));
    EXPECT_EQ(
        cv::imread(output("probepic/probe_1.png").toStdString(), cv::IMREAD_UNCHANGED).at<std::uint8_t>(0, 0),
        30);
    EXPECT_FALSE(QFile::exists(output("probepic/probe_3.png")));
    // Only one frame has counted since the restart, so the pictures are still being recorded.
    EXPECT_TRUE(thread.isSavePicture());
}

} // namespace
} // namespace quorin
