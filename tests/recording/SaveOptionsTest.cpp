// The save-options panel and the progress display on the real window, against the simulated board.
#include "acquisition/Quorin_VideoThread.h"
#include "app/WindowState.h"
#include "device/Bounds.h"
#include "runstate/RunningDataManager.h"
#include "tests/support/FileSizeLimit.h"
#include "sim/SimulatedBoard.h"
#include "tests/support/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <functional>
#include <future>

using namespace std::chrono_literals;

// Readable texts in failure reports.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace quorin::test {
namespace {

class SaveOptions : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        messages.clear(); // what the window said while it was built belongs to other tests
    }

    Quorin_VideoThread& thread() const { return *window->acquisitionThread(); }

    void startCapture() {
        openBoard();
        click(QStringLiteral("pushButton_2"));
        ASSERT_TRUE(thread().isRunning());
    }

    // Fills the panel as the operator would, without the directory dialog.
    void fillPanel(const QString& directory, const QString& name, int countIndex, bool video = false,
                   bool pictures = false) {
        find<QLineEdit>(QStringLiteral("lineEdit_savepath"))->setText(directory);
        find<QLineEdit>(QStringLiteral("lineEdit_savename"))->setText(name);
        find<QComboBox>(QStringLiteral("comboBox_3"))->setCurrentIndex(countIndex);
        find<QCheckBox>(QStringLiteral("checkBox_Video"))->setChecked(video);
        find<QCheckBox>(QStringLiteral("checkBox_Picture"))->setChecked(pictures);
    }

    struct Armed {
        bool data, video, pictures;
        bool operator==(const Armed&) const = default;
    };
    Armed armed() const { return {thread().isSaveData(), thread().isSaveVideo(), thread().isSavePicture()}; }

    int fillWidth() const { return find<QWidget>(QStringLiteral("widget_11"))->width(); }
    bool referenceButtonsEnabled() const {
        return find<QWidget>(QStringLiteral("pushButton_max"))->isEnabled() &&
               find<QWidget>(QStringLiteral("pushButton_low"))->isEnabled();
    }
};

std::string readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

const QRegularExpression finishedAt(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d save success$"));

TEST_F(SaveOptions, SaveButtonNeedsAnOpenBoardAndARunningCapture) {
    click(QStringLiteral("pushButton"));
    openBoard();
    click(QStringLiteral("pushButton"));
    EXPECT_EQ(messages, (QStringList{"No Device Connected", "Please initiate capture"}));
    EXPECT_FALSE(visible(QStringLiteral("savelayout")));
    click(QStringLiteral("pushButton_2"));
    click(QStringLiteral("pushButton"));
    EXPECT_TRUE(visible(QStringLiteral("savelayout")));
    click(QStringLiteral("Buttonsave_dismiss"));
    EXPECT_FALSE(visible(QStringLiteral("savelayout")));
}

// Each confirmation in turn, each from what the one before armed.
TEST_F(SaveOptions, ConfirmArmsByTheTicks) {
    const struct {
        bool video, pictures;
        Armed after;
    } confirmations[] = {
        {false, false, {true, false, false}}, {true, true, {true, true, true}},
        {true, false, {true, true, false}},   {false, true, {true, false, true}},
        {false, false, {true, false, true}}, // picture and video left as they were
    };
    for (const auto& c : confirmations) {
        fillPanel(workDir().path(), QStringLiteral("probe"), 2, c.video, c.pictures);
        click(QStringLiteral("pushButton_save_confirm"));
        EXPECT_EQ(armed(), c.after) << c.video << c.pictures;
    }
    EXPECT_EQ(thread().recorder().requestedFrames(), 50);
    EXPECT_EQ(RunningDataManager::instance()->saveName(), "probe");
    EXPECT_EQ(thread().recorder().savePath(), workDir().path().toUtf8());
    EXPECT_TRUE(visible(QStringLiteral("widget_10")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A recording goes on across a stop of the capture, and the range may be changed meanwhile: each frame
// of the current file is converted with the range it was taken at.
TEST_F(SaveOptions, ARecordingAcrossARangeChangeConvertsEachFrameWithItsOwn) {
    board().setUnlimitedPace(false); // 9 frames/s: the stop comes in the middle of the recording
    startCapture();
    fillPanel(workDir().path(), QStringLiteral("probe"), 1); // 30 frames
    click(QStringLiteral("pushButton_save_confirm"));
    const auto recorded = [this] { return thread().recorder().progress(); };
    ASSERT_TRUE(waitFor([&] { return recorded() >= 3; }));
    const auto pressCapture = [this] {
        ASSERT_TRUE(waitFor([&] { return find<QWidget>(QStringLiteral("pushButton_2"))->isEnabled(); }));
        click(QStringLiteral("pushButton_2"));
    };
    pressCapture(); // stop
    const int atFirstRange = recorded();
    ASSERT_GE(atFirstRange, 3);
    ASSERT_LT(atFirstRange, 30);
    click(QStringLiteral("radioButton_3")); // 10 nA
    click(QStringLiteral("pushButton_6"));
    ASSERT_EQ(text(QStringLiteral("label_save")), "Current set success");
    pressCapture(); // the recording goes on
    ASSERT_TRUE(waitFor([&] { return recorded() == -100; }));

    QFile raw(workDir().filePath(QStringLiteral("probe_30_Frames_raw data.csv")));
    QFile current(workDir().filePath(QStringLiteral("probe_30_Frames.csv")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly) && current.open(QIODevice::ReadOnly));
    for (int f = 0; f < 30; ++f) {
        const QList<QByteArray> codes = raw.readLine().split(',');
        const QList<QByteArray> currents = current.readLine().split(',');
        for (int line = 0; line < 255 + 3; ++line)
            raw.readLine(), current.readLine();
        const double factor = f < atFirstRange ? 25.0 / 166 : 4.0 / 400;
        const double expected = (codes[0].toDouble() - 4096) * 9.5367431640625e-7 * factor * 1000;
        EXPECT_NEAR(currents[0].toDouble(), expected, 1e-5 * expected) << "frame " << f;
    }
}

TEST_F(SaveOptions, ConfirmRefusesBadPathsAndNames) {
    QFile plain(workDir().filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString directory, name, message;
    } cases[] = {
        {"", "probe", "Please select a valid path"},
        {workDir().path(), "", "Please select a valid path"},
        {workDir().filePath("missing"), "probe", "Please select a valid path"},
        {workDir().filePath("plain"), "probe", "Please select a valid path"},
        {workDir().path(), "sub/probe", "Please enter a save name without / or \\"},
        {workDir().path(), "sub\\probe", "Please enter a save name without / or \\"},
    };
    for (const auto& c : cases) {
        messages.clear();
        fillPanel(c.directory, c.name, 1, true, true);
        click(QStringLiteral("pushButton_save_confirm"));
        EXPECT_EQ(messages, QStringList{c.message})
            << c.directory.toStdString() << " " << c.name.toStdString();
        EXPECT_EQ(armed(), (Armed{false, false, false}));
    }
}

TEST_F(SaveOptions, ProgressShowsPercentThenExportThenTime) {
    const struct {
        int countIndex, progress;
        QString text;
        int width;
    } cases[] = {
        {1, 1, "3%", 4},
        {1, 15, "50%", 66},
        {1, 29, "96%", 127},
        {1, 30, "Export Data..Please wait", 132},
        {0, 1, "Export Data..Please wait", 132},
        {1, 0, "0%", 132}, // a width of 0 leaves the fill as it was
    };
    for (const auto& c : cases) {
        fillPanel(workDir().path(), QStringLiteral("probe"), c.countIndex);
        click(QStringLiteral("pushButton_save_confirm"));
        RunningDataManager::instance()->setSaveProgress(c.progress);
        window->threadSaveDialog();
        EXPECT_EQ(text(QStringLiteral("label_save")), c.text) << c.progress;
        EXPECT_EQ(fillWidth(), c.width) << c.progress;
        EXPECT_FALSE(referenceButtonsEnabled());
    }
    RunningDataManager::instance()->setSaveProgress(-100);
    window->threadSaveDialog();
    EXPECT_TRUE(finishedAt.match(text(QStringLiteral("label_save"))).hasMatch())
        << text("label_save").toStdString();
    // The recording has ended: the bar goes as it came.
    EXPECT_EQ(fillWidth(), 0);
    EXPECT_FALSE(visible(QStringLiteral("widget_10")));
    EXPECT_TRUE(referenceButtonsEnabled());
}

// Files of an earlier recording are replaced only when the operator says so; "No" writes nothing and
// keeps the panel open. Every output counts: the HDF5 file, the data files, the pictures and the video.
TEST_F(SaveOptions, ReplacingTheFilesOfAnEarlierRecordingIsAskedFirst) {
    const QString earlier = workDir().filePath("run2_100_Frames.h5"); // 31 frames of an interrupted one
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the 31 frames of an earlier recording");
    }
    startCapture();
    click(QStringLiteral("pushButton"));
    fillPanel(workDir().path(), QStringLiteral("run2"), 3);
    find<QCheckBox>(QStringLiteral("checkBox_HDF5"))->setChecked(true);
    questionAnswers = {false};
    click(QStringLiteral("pushButton_save_confirm"));
    EXPECT_EQ(questions, QStringList{"Replace the files of run2?"});
    EXPECT_TRUE(visible(QStringLiteral("savelayout")));
    EXPECT_EQ(armed(), (Armed{false, false, false}));
    EXPECT_EQ(readAll(earlier), "the 31 frames of an earlier recording");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Without HDF5 nothing of run2 exists yet: no question. Pictures of an earlier run3 do.
    find<QCheckBox>(QStringLiteral("checkBox_HDF5"))->setChecked(false);
    ASSERT_TRUE(workDir().mkpath(QStringLiteral("run3pic")));
    QFile(workDir().filePath("run3pic/run3_7.png")).open(QIODevice::WriteOnly);
    fillPanel(workDir().path(), QStringLiteral("run3"), 1, false, true);
    questionAnswers = {true};
    click(QStringLiteral("pushButton_save_confirm"));
    EXPECT_EQ(questions, (QStringList{"Replace the files of run2?", "Replace the files of run3?"}));
    EXPECT_EQ(armed(), (Armed{true, false, true}));
    EXPECT_FALSE(visible(QStringLiteral("savelayout")));
}

TEST_F(SaveOptions, DirectoryDialogLeavesTheCaptureAsItWas) {
    dialogAnswers = {QString(), workDir().path()};
    click(QStringLiteral("pushButton_choice_path")); // cancelled, no capture
    click(QStringLiteral("pushButton_choice_path")); // chosen, no capture
    EXPECT_EQ(messages, QStringList{"Please select a valid path"});
    EXPECT_EQ(dialogCaptions, (QStringList{"Select Directory", "Select Directory"}));
    EXPECT_EQ(text(QStringLiteral("lineEdit_savepath")), workDir().path());
    EXPECT_FALSE(thread().isRunning());

    startCapture();
    dialogAnswers = {QString()};
    click(QStringLiteral("pushButton_choice_path")); // cancelled during a capture
    EXPECT_TRUE(thread().isRunning());
    const std::size_t synthesised = board().framesSynthesised();
    EXPECT_TRUE(waitFor([&] { return board().framesSynthesised() > synthesised + 2; }, 10s));
    EXPECT_EQ(text(QStringLiteral("lineEdit_savepath")), workDir().path());
}

int videoFrames(const QString& path, cv::Size& size) {
    cv::VideoCapture capture(path.toStdString());
    int frames = 0;
    for (cv::Mat frame; capture.read(frame); ++frames)
        size = frame.size();
    return frames;
}

TEST_F(SaveOptions, RecordsDataPicturesAndVideoOfThirtyFrames) {
    startCapture();
    click(QStringLiteral("pushButton"));
    dialogAnswers = {workDir().path()};
    click(QStringLiteral("pushButton_choice_path"));
    fillPanel(text(QStringLiteral("lineEdit_savepath")), QStringLiteral("name"), 1, true, true);
    click(QStringLiteral("pushButton_save_confirm"));
    QStringList shown; // the status line after each progress notification
    QObject::connect(&thread(), &Quorin_VideoThread::saveDialog, window.get(),
                     [&] { shown << text(QStringLiteral("label_save")); });

    ASSERT_TRUE(waitFor([&] { return finishedAt.match(text(QStringLiteral("label_save"))).hasMatch(); }))
        << shown.join('|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_GE(shown.size(), 3);
    // The first notification shows a percentage short of the whole (3% unless a loaded machine let
    // more frames in before the window read the progress).
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,2}%$")).match(shown.first()).hasMatch())
        << shown.first().toStdString();
    EXPECT_TRUE(shown.contains("Export Data..Please wait"));
    int last = 0;
    for (const QString& step : shown.mid(0, shown.indexOf("Export Data..Please wait"))) {
        const int percent = QString(step).remove('%').toInt();
        EXPECT_GE(percent, last) << step.toStdString();
        last = percent;
    }
    EXPECT_TRUE(referenceButtonsEnabled());

    const std::string current = readAll(workDir().filePath("name_30_Frames.csv"));
    const std::string raw = readAll(workDir().filePath("name_30_Frames_raw data.csv"));
    EXPECT_NE(current.find("\nFrame 29\n\n\n"), std::string::npos);
    EXPECT_EQ(std::count(current.begin(), current.end(), '\n'), 30 * 259);
    EXPECT_EQ(raw.substr(raw.size() - 6), "\n29\n\n\n");
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 30 * 259);

    cv::Size size;
    EXPECT_EQ(videoFrames(workDir().filePath("name_output_video.mp4"), size), 30);
    EXPECT_EQ(size, cv::Size(256, 256));
    for (int k = 1; k <= 31; ++k)
        EXPECT_EQ(QFile::exists(workDir().filePath(QStringLiteral("namepic/name_%1.png").arg(k))), k <= 30)
            << k;
}

// A quarter turn keeps every pixel of the frame: under full light no edge row or column of a picture
// is black.
TEST_F(SaveOptions, PicturesShowEveryPixelAtEveryQuarterTurn) {
    board().setDefects({});
    board().setLightSource(sim::LightSource::FullLight);
    startCapture();
    for (int turn = 1; turn <= 3; ++turn) {
        click(QStringLiteral("pushButton_rotate"));
        const QString name = QStringLiteral("turn%1").arg(turn);
        fillPanel(workDir().path(), name, 0, false, true);
        click(QStringLiteral("pushButton_save_confirm"));
        const QString picture = workDir().filePath(name + "pic/" + name + "_1.png");
        cv::Mat png;
        ASSERT_TRUE(waitFor(
            [&] { return !(png = cv::imread(picture.toStdString(), cv::IMREAD_UNCHANGED)).empty(); }, 10s))
            << picture.toStdString();
        ASSERT_EQ(png.size(), cv::Size(256, 256));
        for (const cv::Mat& edge : {png.row(0), png.row(255), png.col(0), png.col(255)})
            EXPECT_EQ(cv::countNonZero(edge), 256) << turn * 90 << "°";
    }
}

// A full disk ends without " save success"; the operator is told which files were not written, and an
// earlier recording of the same name stays as it was.
TEST_F(SaveOptions, FullDiskIsReportedToTheOperator) {
    const QString current = workDir().filePath("name_1_Frames.csv");
    QFile earlier(current);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier recording\n");
    earlier.close();
    startCapture();
    fillPanel(workDir().path(), QStringLiteral("name"), 0);
    {
        const testing::FileSizeLimit disk(100000); // less than a frame's text
        click(QStringLiteral("pushButton_save_confirm"));
        ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")).endsWith(" save failed"); }))
            << text("label_save").toStdString();
    }
    QTest::qWait(100); // any notification still queued reports nothing twice
    const QString full = QStringLiteral(": ") + qt_error_string(EFBIG);
    EXPECT_EQ(messages,
              (QStringList{"Cannot write " + current + full,
                           "Cannot write " + workDir().filePath("name_1_Frames_raw data.csv") + full}));
    EXPECT_EQ(readAll(current), "an earlier recording\n");
    EXPECT_FALSE(QFile::exists(workDir().filePath("name_1_Frames_raw data.csv")));
    EXPECT_TRUE(referenceButtonsEnabled());
}

// An export that writes only when the test lets it: as slow as any disk, without a large file.
class SlowExport : public SaveOptions {
protected:
    void SetUp() override {
        SaveOptions::SetUp();
        thread().recorder().setDataExporter([released = released](const DataExportJob& job) {
            released.wait();
            return writeDataFiles(job);
        });
    }
    void TearDown() override {
        if (!finished)
            release.set_value(); // let the shutdown's join end
        SaveOptions::TearDown();
    }
    void finishExport() {
        finished = true;
        release.set_value();
    }

    // Records one frame and waits until its export has begun.
    void recordOneFrame() {
        fillPanel(workDir().path(), QStringLiteral("name"), 0);
        click(QStringLiteral("pushButton_save_confirm"));
        ASSERT_TRUE(waitFor([&] { return thread().recorder().exportsPending() == 1; }));
        ASSERT_TRUE(waitFor(
            [&] { return text(QStringLiteral("label_save")) == QLatin1String("Export Data..Please wait"); }));
    }

    void expectWholeFiles() const {
        for (const char* file : {"name_1_Frames.csv", "name_1_Frames_raw data.csv"}) {
            const std::string bytes = readAll(workDir().filePath(file));
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 259) << file;
        }
    }

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool finished = false;
};

// The stop waits for the loop, never for the export: the window shows the capture stopped at once,
// a new capture runs while the files are still written, and the files come out whole.
TEST_F(SlowExport, StopDuringAnExportReturnsAtOnceAndTheNextCaptureRuns) {
    startCapture();
    recordOneFrame();
    const auto stopAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return find<QWidget>(QStringLiteral("pushButton_2"))->isEnabled(); }));
    click(QStringLiteral("pushButton_2"));
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, bounds::captureButtonLock + 1s);
    EXPECT_FALSE(thread().isRunning());
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
    EXPECT_EQ(text(QStringLiteral("pushButton_2")), QStringLiteral("Capture"));
    EXPECT_EQ(thread().recorder().exportsPending(), 1u);

    ASSERT_TRUE(waitFor([&] { return find<QWidget>(QStringLiteral("pushButton_2"))->isEnabled(); }));
    click(QStringLiteral("pushButton_2"));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("Running"));
    lastImage = QImage();
    EXPECT_TRUE(waitFor([] { return !lastImage.isNull(); })) << "no picture beside the export";
    EXPECT_EQ(thread().recorder().exportsPending(), 1u);

    finishExport();
    EXPECT_TRUE(waitFor([&] { return finishedAt.match(text(QStringLiteral("label_save"))).hasMatch(); }))
        << text("label_save").toStdString();
    expectWholeFiles();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Closing the window during an export keeps it, with its progress, until the files are whole.
TEST_F(SlowExport, WindowClosedDuringAnExportClosesOnceTheFilesAreWhole) {
    startCapture();
    recordOneFrame();
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Export Data..Please wait"));
    EXPECT_FALSE(QFile::exists(workDir().filePath("quorin_info.json"))) << "settings saved before the close";

    finishExport();
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
    expectWholeFiles();
    EXPECT_TRUE(QFile::exists(workDir().filePath("quorin_info.json")));
}

} // namespace
} // namespace quorin::test
