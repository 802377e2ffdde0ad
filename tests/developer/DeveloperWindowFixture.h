// A developer window on a scripted board, with the operator's message boxes recorded.
#pragma once

#include "developer/Developer_Mode.h"
#include "device/Bounds.h"
#include "device/CommandFrames.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/RunningDataManager.h"
#include "session/BoardSession.h"
#include "tests/developer/ScriptedBoard.h"
#include "tests/support/QStringPrinting.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>

#include <gtest/gtest.h>

// Holds a developer window bound to a session on the scripted board. Each write the window makes
// lands in board->writes, with its time in board->writeTimes.
class DeveloperWindowTest : public ::testing::Test {
protected:
    // The recording handler turns each message box into an entry of `messages`, and the shared
    // variable starts at 0 so that board writes are allowed.
    void SetUp() override {
        board = ScriptedBoard::install();
        previousDialogs =
            quorin::dialogs::install({[this](const QString& text) { messages << text; }, {}, {}});
        RunningDataManager::instance()->setSharedVariable(0);
        session.adopt(ScriptedBoard::handle, "scripted");
        window.setBoard(&session);
    }
    // The shared variable is reset because a test may leave it at 1. The earlier dialog handlers
    // are restored and the scripted backend removed.
    void TearDown() override {
        RunningDataManager::instance()->setSharedVariable(0);
        quorin::dialogs::install(previousDialogs);
        quorin::driver::installBackend(nullptr);
    }

    QLineEdit* field(const QString& name) const { return window.findChild<QLineEdit*>(name); }
    QString text(const QString& name) const { return field(name)->text(); }
    void setText(const QString& name, const QString& value) { field(name)->setText(value); }
    void click(const char* button) { window.findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    QString listing() const {
        return window.findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText();
    }

    // Write `index` is `packet`, and the apply command follows after the configuration pause.
    void expectConfiguration(std::size_t index, const quorin::Bytes& packet) const {
        // The apply command sits at index + 1, so the log needs at least index + 2 writes.
        ASSERT_GT(board->writes.size(), index + 1);
        EXPECT_EQ(board->writes[index], packet);
        const auto apply = quorin::applyCommand();
        EXPECT_EQ(board->writes[index + 1], quorin::Bytes(apply.begin(), apply.end()));
        EXPECT_GE(board->writeTimes[index + 1] - board->writeTimes[index],
                  quorin::bounds::configurationPause);
    }

    // Fills the 43 SCAN fields, lineEdit_51 to lineEdit_93, with one value.
    void fillScanFields(int value) {
        for (int k = 0; k < 43; ++k)
            setText(QStringLiteral("lineEdit_%1").arg(51 + k), QString::number(value));
    }

    std::shared_ptr<ScriptedBoard> board;
    quorin::dialogs::Handlers previousDialogs;
    QStringList messages;
    // Declared before the window, so the window is destroyed first and never outlives the session
    // it points to.
    quorin::BoardSession session;
    DevelopView window;
};
