// Leaving the program with a capture running: the loop is stopped before anything it uses is destroyed.
#include "tests/support/MainWindowFixture.h"

#include "app/Station.h"
#include "app/WindowState.h"
#include "runstate/ProcessState.h"

#include "device/Bounds.h"
#include "dialogs/OperatorDialogs.h"

#include <QSplashScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using quorin::test::MainWindowFixture;

class Station : public MainWindowFixture {};

TEST_F(Station, ClosingWithACaptureRunningStopsTheLoopAndReleasesTheWindow) {
    openBoard();
    click("pushButton_2");
    ASSERT_TRUE(captureRunning());
    QTRY_VERIFY_WITH_TIMEOUT(board().framesSynthesised() > 0, 5000);

    window->close();
    EXPECT_TRUE(quorin::closeStation(std::move(window)));
    EXPECT_EQ(developerWindow, nullptr);
    EXPECT_EQ(stationBoard(), nullptr) << "the board session went with its window";
    // The loop is gone: the board is asked for no further block.
    const std::size_t frames = board().framesSynthesised();
    QTest::qWait(100);
    EXPECT_EQ(board().framesSynthesised(), frames);
}

// The first start asks its "first open" box while the window is built; answered after the splash's
// second has passed, the window is still shown.
class FirstStart : public MainWindowFixture {
protected:
    std::unique_ptr<QuorinWidget> createWindow() override {
        splashTimer.setSingleShot(true);
        splashTimer.start(quorin::bounds::splashDuration);
        const auto previous =
            quorin::dialogs::install({[this](const QString& text) {
                                          waitUntil([this] { return !splashTimer.isActive(); });
                                          messages << text;
                                      },
                                      {},
                                      {}});
        auto built = std::make_unique<QuorinWidget>();
        quorin::dialogs::install(previous);
        quorin::showAfterSplash(splashTimer, splash, *built);
        return built;
    }

    static bool waitUntil(const std::function<bool()>& done) {
        for (int waited = 0; !done() && waited < 10000; waited += 10)
            QTest::qWait(10);
        return done();
    }

    QTimer splashTimer;
    QSplashScreen splash;
};

TEST_F(FirstStart, WindowIsShownWhenTheFirstOpenBoxOutlastedTheSplash) {
    EXPECT_EQ(messages, QStringList{"first open"});
    EXPECT_TRUE(waitUntil([this] { return window->isVisible(); }));
    EXPECT_FALSE(splash.isVisible());
}
