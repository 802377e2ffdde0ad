// The main window among the station's other windows, as an operator meets them: the developer window
// and the Measurements window opened wholly on the screen, the program ended by closing the main window
// whatever else is open, and a status line whose length moves no button.
#include "tests/support/MainWindowFixture.h"

#include "app/WindowPlacement.h"
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using quorin::test::MainWindowFixture;

namespace {

// A 1920 × 1080 screen, as the window manager leaves it to the windows.
class WindowOnFullHdScreen : public QuorinWidget {
protected:
    QRect availableScreenArea() const override { return {0, 0, 1920, 1080}; }
};

class OperatorWindows : public MainWindowFixture {
protected:
    std::unique_ptr<QuorinWidget> createWindow() override { return std::make_unique<WindowOnFullHdScreen>(); }

    void SetUp() override {
        MainWindowFixture::SetUp();
        messages.clear();
        window->setFixedSize(1228, 664);
        window->move(347, 237);
        window->show();
    }

    void logOn() {
        window->DevelopModeSlot();
        find<QLineEdit>(QStringLiteral("lineEdit_password"))->setText(QStringLiteral("907284"));
        click(QStringLiteral("pushButton_password_ok"));
    }
};

// Wherever a window was left, it opens again wholly on the screen, at its own size where it fits.
TEST_F(OperatorWindows, TheMeasurementsAndDeveloperWindowsOpenWhollyOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    auto* measurements = window->findChild<QWidget*>(QStringLiteral("measurementsWindow"));
    ASSERT_NE(measurements, nullptr);
    measurements->move(820, 315); // where a window manager put it beside the main window: cut at the bottom
    click(QStringLiteral("measurementsButton"));
    EXPECT_TRUE(measurements->isVisible());
    EXPECT_TRUE(screen.contains(measurements->frameGeometry())) << measurements->frameGeometry().y();
    EXPECT_GE(measurements->width(), 1100) << "not shrunk where it fits";

    openBoard();
    developerWindow->move(1500, 700); // left partly off the screen
    logOn();
    EXPECT_TRUE(developerWindow->isVisible());
    EXPECT_TRUE(screen.contains(developerWindow->frameGeometry()));
    EXPECT_EQ(developerWindow->size(), QSize(948, 599));
}

// The pure placement: moved in, shrunk as far as the window allows, centred where it was never shown.
TEST(WindowPlacement, KeepsTheFrameOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QMargins frame(1, 21, 1, 1);
    EXPECT_EQ(placedOnScreen({820, 315, 1100, 780}, frame, screen, {0, 0}), QRect(819, 299, 1100, 780));
    EXPECT_EQ(placedOnScreen({100, 100, 300, 200}, frame, screen, {0, 0}), QRect(100, 100, 300, 200));
    EXPECT_EQ(placedOnScreen({-50, -50, 300, 200}, frame, screen, {0, 0}), QRect(1, 21, 300, 200));
    EXPECT_EQ(placedOnScreen({0, 0, 1100, 780}, frame, {0, 0, 1024, 768}, {400, 300}),
              QRect(1, 21, 1022, 746));
    EXPECT_EQ(placedOnScreen({0, 0, 948, 599}, frame, {0, 0, 800, 600}, {948, 599}), QRect(1, 21, 948, 599));
    EXPECT_EQ(centredOver({948, 599}, {347, 237, 1228, 664}), QRect(487, 269, 948, 599));
}

// The developer window no longer keeps the program running once the main window is closed.
TEST_F(OperatorWindows, ClosingTheMainWindowEndsTheProgramWhileTheDeveloperWindowIsOpen) {
    openBoard();
    logOn();
    ASSERT_TRUE(developerWindow->isVisible());
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(7); }); // the program went on
    watchdog.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// However long the status line's text, the function panel's buttons stay where they are.
TEST_F(OperatorWindows, TheButtonsStayWhereTheyAreWhateverTheStatusLineSays) {
    const QStringList buttons{"pushButton_5", "pushButton_2", "pushButton", "pushButton_max",
                              "pushButton_low"};
    const auto places = [&] {
        QApplication::processEvents();
        std::vector<QRect> at;
        for (const QString& name : buttons)
            at.push_back(find<QWidget>(name)->geometry());
        return at;
    };
    auto* status = find<QLabel>(QStringLiteral("label_save"));
    const std::vector<QRect> before = places();
    for (const QString& said :
         {QStringLiteral("3%"), QStringLiteral("14:05:07 save stopped at 12 of 30 frames"),
          QStringLiteral("Board lost, waiting for QS2024A001"),
          QStringLiteral("Voltage set success\nReferences were taken on board QS2024A002 at 10nA, …"),
          QString()}) {
        status->setText(said);
        EXPECT_EQ(places(), before) << said.toStdString();
    }
}

} // namespace
