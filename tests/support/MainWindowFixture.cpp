/*
 * Gives each end-to-end test a fresh temporary working directory and a simulated backend whose
 * boards run unpaced, then builds the window. Operator dialogs are replaced by lambdas that record
 * what is asked and answer from the fixture's queues. TearDown undoes this in reverse: it closes
 * the window first, then removes the dialogs and the backend and restores the process values and
 * the directory.
 */
#include "tests/support/MainWindowFixture.h"

#include "app/Station.h"
#include "app/WindowState.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/RunningDataManager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace quorin::test {
namespace {

// The windows' process-wide values back at their start-up values: a test binary may run many windows
// in turn. Everything about the board is the window's own board session.
void resetProcessState() {
    lastImage = QImage();
    displaySize = 600;
    screenWidth = 0;
    screenHeight = 0;
    RunningDataManager::instance()->setSharedVariable(0);
}

} // namespace

void MainWindowFixture::SetUp() {
    ASSERT_TRUE(tempDir.isValid());
    // Saved before the change so TearDown can return to it.
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tempDir.path()));
    resetProcessState();
    // The backend must exist before createWindow(), because overrides such as UsbSession read
    // backend->board(0) there.
    backend = sim::installSimulatedBackend(boardSerials());
    for (std::size_t i = 0; i < backend->boardCount(); ++i)
        backend->board(i)->setUnlimitedPace(true);

    // The caption is recorded even when the queue is empty, and the empty string then stands for a
    // cancelled dialog.
    auto answer = [this](const QString& caption) {
        dialogCaptions << caption;
        if (dialogAnswers.empty())
            return QString();
        QString next = dialogAnswers.front();
        dialogAnswers.pop_front();
        return next;
    };
    auto yesOrNo = [this](const QString& text) {
        questions << text;
        if (questionAnswers.empty())
            return true;
        const bool next = questionAnswers.front();
        questionAnswers.pop_front();
        return next;
    };
    // The two two-argument dialogs drop their second argument and share answer's queue, so one
    // deque serves all three dialog kinds in the order they are asked.
    dialogs::install({[this](const QString& text) { messages << text; }, answer,
                      [answer](const QString& caption, const QString&) { return answer(caption); },
                      [answer](const QString& caption, const QString&) { return answer(caption); }, yesOrNo});
    window = createWindow();
}

void MainWindowFixture::TearDown() {
    if (window) {
        // The window is moved into closeStation, so it is gone even when the close fails.
        EXPECT_TRUE(closeStation(std::move(window))) << "the acquisition thread did not stop";
    }
    dialogs::install({});
    driver::installBackend(nullptr);
    resetProcessState();
    QDir::setCurrent(previousDir);
}

void MainWindowFixture::click(const QString& objectName) const {
    auto* button = find<QAbstractButton>(objectName);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << objectName.toStdString() << " is disabled";
    button->click();
}

QString MainWindowFixture::text(const QString& objectName) const {
    QObject* object = window->findChild<QObject*>(objectName);
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(object))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return combo->currentText();
    // Reached both for a missing object and for a widget of any other type.
    ADD_FAILURE() << "no text widget " << objectName.toStdString();
    return {};
}

bool MainWindowFixture::visible(const QString& objectName) const {
    auto* widget = find(objectName);
    // Judged relative to the window, so this holds even while the window itself is hidden.
    return widget && widget->isVisibleTo(window.get());
}

bool MainWindowFixture::waitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    // The condition is checked before the deadline, so one already met returns true at once.
    // Otherwise events run in 10 ms steps.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void MainWindowFixture::openBoard() {
    click(QStringLiteral("pushButton_5"));
    // The recorded messages go into the failure text to show why opening failed.
    ASSERT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Close"))
        << messages.join(QLatin1Char('|')).toStdString();
}

} // namespace quorin::test
