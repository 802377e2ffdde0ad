// The developer gate and the contact dialog on the real main window.
#include "app/WindowState.h"
#include "controls/ConnectDialog.h"
#include "developer/Developer_Mode.h"
#include "runstate/ProcessState.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/QStringPrinting.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs the gate against the real main window, using the fixture's messages, widget lookup and
// board helpers.
class DeveloperGate : public quorin::test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        messages.clear(); // the start-up's own messages
    }
    // The menu entry that leads here is kept out of every menu; its slot is what it would run.
    void openGate() { window->DevelopModeSlot(); }
    QLineEdit* entry() const { return find<QLineEdit>(QStringLiteral("lineEdit_password")); }
    // The gate counts as open only when both the password panel and its backing widget are shown.
    bool gateOpen() const {
        return visible(QStringLiteral("password_input")) && visible(QStringLiteral("widget"));
    }
};

} // namespace

// Without a board the gate refuses with a message and shows neither panel.
TEST_F(DeveloperGate, StaysClosedWithoutABoard) {
    openGate();
    EXPECT_EQ(messages, QStringList{"No Device Connected"});
    EXPECT_FALSE(visible("password_input"));
    EXPECT_FALSE(visible("widget"));
}

TEST_F(DeveloperGate, OnlyTheExactPasswordOpensTheDeveloperWindow) {
    openBoard();
    openGate();
    ASSERT_TRUE(gateOpen());
    EXPECT_FALSE(visible("savelayout"));

    // An empty entry gets its own message. The other texts differ from the accepted one by a
    // leading space, a trailing space, an extra digit or a missing digit. This shows the entry is
    // neither trimmed nor matched by prefix.
    const std::pair<const char*, const char*> refused[] = {{"", "Please enter the password"},
                                                           {" 907284", "Password error"},
                                                           {"907284 ", "Password error"},
                                                           {"9072840", "Password error"},
                                                           {"90728", "Password error"}};
    for (const auto& [typed, message] : refused) {
        messages.clear();
        entry()->setText(typed);
        click("pushButton_password_ok");
        EXPECT_EQ(messages, QStringList{message}) << typed;
        // A refusal leaves the typed text in place and the gate open, so the operator can correct
        // it.
        EXPECT_EQ(entry()->text(), typed);
        EXPECT_TRUE(gateOpen());
    }

    // Closing keeps the entry for the next opening.
    click("pushButton_password_close");
    EXPECT_FALSE(visible("password_input"));
    EXPECT_FALSE(visible("widget"));
    openGate();
    // The last refused text is still in the entry after closing and reopening the gate.
    EXPECT_EQ(entry()->text(), "90728");

    // Return in the entry logs on like the button.
    messages.clear();
    entry()->setText("907284");
    QTest::keyClick(entry(), Qt::Key_Return);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // A successful log-on hides the gate and empties the entry. The developer window is shown at a
    // fixed size and shares the main window's device handle, which is non-null because a board is
    // open.
    EXPECT_FALSE(gateOpen());
    EXPECT_TRUE(entry()->text().isEmpty());
    ASSERT_TRUE(developerWindow);
    EXPECT_TRUE(developerWindow->isVisible());
    EXPECT_EQ(developerWindow->minimumSize(), developerWindow->maximumSize());
    EXPECT_EQ(developerWindow->deviceHandle(), deviceHandle());
    EXPECT_NE(developerWindow->deviceHandle(), nullptr);
}

// Ctrl+Shift+D is the way to the gate an operator has; the password still applies.
TEST_F(DeveloperGate, CtrlShiftDOpensTheGate) {
    window->show();
    window->activateWindow();
    // The shortcut reaches the window only once it is active, so the test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto pressShortcut = [this] {
        QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    };
    pressShortcut();
    // The shortcut passes through the same board check as the menu slot.
    EXPECT_EQ(messages, QStringList{"No Device Connected"});
    EXPECT_FALSE(gateOpen());

    openBoard();
    messages.clear();
    pressShortcut();
    ASSERT_TRUE(gateOpen());
    entry()->setText("123456");
    click("pushButton_password_ok");
    EXPECT_EQ(messages, QStringList{"Password error"});
    EXPECT_FALSE(developerWindow->isVisible());
    entry()->setText("907284");
    click("pushButton_password_ok");
    EXPECT_TRUE(developerWindow->isVisible());
}

TEST_F(DeveloperGate, EyeButtonAlternatesMaskAndImage) {
    openBoard();
    openGate();
    // The entry starts masked. Each click toggles the echo mode and swaps the eye image: "off"
    // while the text is shown, "on" while it is masked.
    EXPECT_EQ(entry()->echoMode(), QLineEdit::Password);
    auto* eye = find<QPushButton>("pushButton_look_password");
    click("pushButton_look_password");
    EXPECT_EQ(entry()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->styleSheet(), "QPushButton { border-image: url(:/Image/images/password_off.png);}");
    click("pushButton_look_password");
    EXPECT_EQ(entry()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->styleSheet(), "QPushButton { border-image: url(:/Image/images/password_on.png);}");
}

TEST_F(DeveloperGate, ContactDialogIsFramelessAndClosesWithOk) {
    QString title;
    QSize size;
    bool frameless = false;
    QStringList texts;
    // Clicking the contact button runs the dialog modally and does not return until it closes.
    // This zero-delay timer fires inside the dialog's event loop, records its properties and
    // clicks its button to close it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ConnectDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        size = dialog->size();
        frameless = dialog->windowFlags().testFlag(Qt::FramelessWindowHint);
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        dialog->findChild<QPushButton*>()->click();
    });
    click("contactUsButton"); // returns once the dialog has closed
    EXPECT_EQ(title, "Custom Dialog");
    EXPECT_EQ(size, QSize(300, 180));
    EXPECT_TRUE(frameless);
    ASSERT_EQ(texts.size(), 6);
    // The six labels alternate caption and value. Indices 0, 2 and 4 are the captions, and 1 and 5
    // hold the contact texts checked next.
    EXPECT_EQ(texts.mid(0, 1) + texts.mid(2, 1) + texts.mid(4, 1),
              (QStringList{"Email:", "Tel:", "Website:"}));
    EXPECT_TRUE(texts[1].contains("support@quorin-station.example"));
    EXPECT_TRUE(texts[5].contains("https://quorin-station.example"));
    // No modal widget remains after the button closed the dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
