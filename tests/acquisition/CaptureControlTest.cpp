/*
 * Drives the main window against a simulated board through MainWindowFixture to test the capture
 * button. The checks cover its text and the running indicators, the lock after a click, start and
 * stop sending one apply command with nothing written after it, pictures arriving once after
 * restarts, and prompt stops on close or on a stalled board. Further checks cover frames at each
 * range preset's period and a status line that reports a silent board and clears when frames
 * return. The helpers poll the Qt event loop every 10 ms until a condition holds or a time bound
 * passes.
 */
#include "acquisition/Quorin_VideoThread.h"
#include "app/WindowState.h"
#include "device/Bounds.h"
#include "runstate/ProcessState.h"
#include "runstate/RunningDataManager.h"
#include "session/BoardSession.h"
#include "tests/support/MainWindowFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using quorin::test::MainWindowFixture;

// How many slots the signal reaches (QObject::receivers is protected; a pointer to the inherited
// member reaches it legally).
struct ReceiverCount : QObject {
    static int of(const QObject* sender, const char* signal) {
        // The pointer is formed in the derived class, where the protected member may be named, and
        // applied to any QObject. receivers takes the SIGNAL() string and counts its connections.
        return (sender->*(&ReceiverCount::receivers))(signal);
    }
};

int applyCommands(const std::vector<quorin::sim::HostWrite>& log) {
    // Only a write whose bytes equal these six exactly counts; a write holding them among others
    // does not.
    const std::vector<std::uint8_t> apply{0xFF, 0xAA, 0x01, 0x00, 0x0D, 0xEB};
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const auto& w) { return w.bytes == apply; }));
}

class CaptureControl : public MainWindowFixture {
protected:
    Quorin_VideoThread* thread() const { return window->acquisitionThread(); }
    QPushButton* captureButton() const { return find<QPushButton>(QStringLiteral("pushButton_2")); }
    // Clicks the capture button once its lock has passed.
    void clickCapture() {
        // A failed wait only marks the test failed; the click still happens.
        EXPECT_TRUE(waitUntil([this] { return captureButton()->isEnabled(); }, 3000));
        click(QStringLiteral("pushButton_2"));
    }
    static bool waitForPicture() {
        // Cleared first, so only a picture shown after this call counts.
        lastImage = QImage();
        return waitUntil([] { return !lastImage.isNull(); }, 5000);
    }
    template <typename Condition> static bool waitUntil(Condition condition, int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < milliseconds)
            QTest::qWait(10);
        // Checked once more after the loop, so a condition met just at the bound still counts;
        // false on time-out.
        return condition();
    }
};

} // namespace

TEST_F(CaptureControl, WithoutBoardOnlyTellsTheOperator) {
    const QStringList before = messages;
    click(QStringLiteral("pushButton_2"));
    // Without a board the click only adds this message; the button keeps its text and no thread
    // starts.
    EXPECT_EQ(messages, before + QStringList{QStringLiteral("No Device Connected")});
    EXPECT_EQ(text(QStringLiteral("pushButton_2")), QStringLiteral("Capture"));
    EXPECT_FALSE(thread()->isRunning());
}

TEST_F(CaptureControl, StartAndStopSwitchIndicatorAndSendOneApplyCommand) {
    openBoard();
    // Cleared after opening so that only the capture's own writes are counted.
    board().clearWriteLog();
    click(QStringLiteral("pushButton_2"));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("Running"));
    EXPECT_EQ(text(QStringLiteral("pushButton_2")), QStringLiteral("Stop"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("isRunning"))
                    ->styleSheet()
                    .contains(QStringLiteral("tip_running.png")));
    EXPECT_TRUE(captureRunning());
    EXPECT_TRUE(RunningDataManager::instance()->sharedVariable());
    EXPECT_FALSE(captureButton()->isEnabled()); // a second click within the second cannot arrive
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(find<QLabel>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).size(),
              QSize(displaySize, displaySize));
    // The label shows displaySize pixels square, while the picture delivered is 750 × 750.
    EXPECT_EQ(lastImage.size(), QSize(750, 750));

    clickCapture();
    EXPECT_FALSE(thread()->isRunning());
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
    EXPECT_EQ(text(QStringLiteral("pushButton_2")), QStringLiteral("Capture"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("isRunning"))
                    ->styleSheet()
                    .contains(QStringLiteral("tip_stop.png")));
    EXPECT_FALSE(captureRunning());
    EXPECT_FALSE(RunningDataManager::instance()->sharedVariable());
    const auto log = board().writeLog();
    EXPECT_EQ(applyCommands(log), 1);
    // The apply command must be the last write: after the stop the loop sends nothing more.
    EXPECT_EQ(log.back().bytes, (std::vector<std::uint8_t>{0xFF, 0xAA, 0x01, 0x00, 0x0D, 0xEB}))
        << "the loop wrote after the apply command";

    // Pictures still queued after the stop are ignored.
    const QImage shown = lastImage;
    // A picture handed to the window after the stop must leave lastImage alone; equal cacheKey
    // values mean the same image data.
    window->showuilabel(QImage(750, 750, QImage::Format_RGB32));
    EXPECT_EQ(lastImage.cacheKey(), shown.cacheKey());
}

TEST_F(CaptureControl, RestartedCaptureDeliversEachPictureOnce) {
    openBoard();
    for (int run = 0; run < 2; ++run) {
        clickCapture();
        ASSERT_TRUE(waitForPicture());
        clickCapture();
    }
    clickCapture();
    ASSERT_TRUE(waitForPicture());
    // One connection for each signal after three starts: connections do not pile up, else each
    // picture would arrive several times.
    EXPECT_EQ(ReceiverCount::of(thread(), SIGNAL(labelUishow(QImage))), 1);
    EXPECT_EQ(ReceiverCount::of(thread(), SIGNAL(savepic(QImage))), 1);
}

TEST_F(CaptureControl, ClosingTheBoardStopsTheCaptureFirst) {
    openBoard();
    clickCapture();
    ASSERT_TRUE(waitForPicture());
    // pushButton_5 opens and closes the board; closing while capturing must stop the capture and
    // reset the button.
    click(QStringLiteral("pushButton_5"));
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Open"));
    EXPECT_FALSE(thread()->isRunning());
    EXPECT_FALSE(captureRunning());
    EXPECT_EQ(text(QStringLiteral("pushButton_2")), QStringLiteral("Capture"));
}

TEST_F(CaptureControl, StalledBoardStillStopsAtOnce) {
    openBoard();
    clickCapture();
    ASSERT_TRUE(waitForPicture());
    board().setStalled(true);
    QTest::qWait(200);
    QElapsedTimer timer;
    timer.start();
    clickCapture();
    // Stopping must not wait for the stalled board's answer.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(thread()->isRunning());
}

struct RangeCase {
    const char* radio;
    std::chrono::milliseconds period; // of the preset's frame rate
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.radio;
}

class CaptureAtRange : public CaptureControl, public ::testing::WithParamInterface<RangeCase> {};

// The board paces frames at the preset's rate; the loop waits for each as long as the board needs, so
// even the 1 nA range (one frame in two seconds) keeps its picture moving.
TEST_P(CaptureAtRange, FramesArriveAtThePresetRate) {
    // With the pace no longer unlimited, the simulated board sends frames at the preset's rate.
    board().setUnlimitedPace(false);
    openBoard();
    find<QRadioButton>(GetParam().radio)->setChecked(true);
    // pushButton_6 applies the checked preset; label_save confirms it before capture starts.
    click(QStringLiteral("pushButton_6"));
    ASSERT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Current set success"));
    int shown = 0;
    QObject::connect(thread(), &Quorin_VideoThread::labelUishow, window.get(), [&shown] { ++shown; });
    clickCapture();
    ASSERT_TRUE(waitUntil([&] { return shown >= 1; }, 10000));
    const auto period = GetParam().period;
    // Three periods of slack: the 2000 ms preset has 6000 ms to bring its second frame.
    EXPECT_TRUE(waitUntil([&] { return shown >= 2; }, static_cast<int>(3 * period.count())))
        << "no second frame within three periods";
    EXPECT_NE(text(QStringLiteral("label_save")), QStringLiteral("No data from the board"));
}

INSTANTIATE_TEST_SUITE_P(Presets, CaptureAtRange,
                         ::testing::Values(RangeCase{"radioButton", 111ms}, RangeCase{"radioButton_2", 143ms},
                                           RangeCase{"radioButton_3", 200ms},
                                           RangeCase{"radioButton_4", 2000ms}),
                         [](const auto& info) { return std::string(info.param.radio); });

enum class Silence { Stalled, ShortAnswers };

class SilentBoard : public CaptureControl, public ::testing::WithParamInterface<Silence> {
protected:
    // Stalled stops the board answering; the other fault sets a nonzero count for short answers,
    // and 0 turns it off.
    void silence(bool on) {
        if (GetParam() == Silence::Stalled)
            board().setStalled(on);
        else
            board().setShortAnswers(on ? 5 : 0);
    }
};

// No complete frame within the silence bound: the status line says so while the capture stays on, and
// the notice goes once frames flow again.
TEST_P(SilentBoard, StatusLineShowsTheSilenceUntilFramesReturn) {
    const QString notice = QStringLiteral("No data from the board");
    openBoard();
    clickCapture();
    ASSERT_TRUE(waitForPicture());
    messages.clear();
    silence(true);
    // waitUntil takes milliseconds, so the bound's count is divided by 1000 and treated as
    // microseconds; 3000 ms of slack is added.
    const int bound = static_cast<int>(
        quorin::bounds::frameSilenceBound(stationBoard()->state().longestFramePeriod()).count() / 1000);
    EXPECT_TRUE(waitUntil([&] { return text(QStringLiteral("label_save")) == notice; }, bound + 3000));
    // The silence only shows in the status line; the capture stays on.
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("Running"));
    EXPECT_TRUE(captureRunning());

    silence(false);
    EXPECT_TRUE(waitUntil([&] { return text(QStringLiteral("label_save")).isEmpty(); }, bound + 5000));
    EXPECT_TRUE(waitForPicture());
    // messages was cleared before the silence: neither the silence nor the recovery raised a
    // message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, SilentBoard, ::testing::Values(Silence::Stalled, Silence::ShortAnswers),
                         [](const auto& info) {
                             return std::string(info.param == Silence::Stalled ? "Stalled" : "ShortAnswers");
                         });

TEST_F(CaptureControl, RotateAndMirrorCycle) {
    auto* state = RunningDataManager::instance();
    // Each click adds 90 degrees and wraps from 270 to 0; the mirror toggles between 1 and 0.
    for (int expected : {90, 180, 270, 0}) {
        click(QStringLiteral("pushButton_rotate"));
        EXPECT_EQ(state->rotationAngle(), expected);
    }
    click(QStringLiteral("pushButton_mirror"));
    EXPECT_EQ(state->mirrorOn(), 1);
    click(QStringLiteral("pushButton_mirror"));
    EXPECT_EQ(state->mirrorOn(), 0);
}
