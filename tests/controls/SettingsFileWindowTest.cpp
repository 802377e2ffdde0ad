// The settings file through the real main window: what a start shows, what a close writes.
#include "app/Station.h"
#include "controls/SettingsModel.h"
#include "tests/support/MainWindowFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace quorin::test {
namespace {

const QString settingsFile = QStringLiteral("quorin_info.json");

// The window starts on the settings file the test chose, or on none.
class SettingsWindow : public MainWindowFixture {
protected:
    virtual std::optional<QByteArray> initialFile() const { return std::nullopt; }

    std::unique_ptr<QuorinWidget> createWindow() override {
        if (const auto content = initialFile()) {
            QFile file(settingsFile);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*content);
        }
        return MainWindowFixture::createWindow();
    }

    // Closes the window as the operator does and reads back the file it wrote.
    QJsonObject closeAndRead() {
        EXPECT_TRUE(window->close());
        QFile file(settingsFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError);
        return document.object();
    }

    QString field(int number) const { return text(QStringLiteral("lineEdit_%1").arg(number)); }
};

// Every key, the switch and the picture's view are there as strings, and nothing else.
void expectComplete(const QJsonObject& saved) {
    EXPECT_EQ(saved.size(), SettingsModel::keyCount + 1 + SettingsModel::pictureKeys().size());
    for (const QString& key : SettingsModel::keys())
        EXPECT_TRUE(saved.value(key).isString()) << key.toStdString();
    for (const QString& key : SettingsModel::pictureKeys())
        EXPECT_TRUE(saved.value(key).isString()) << key.toStdString();
    EXPECT_TRUE(saved.value(SettingsModel::reconnectKey).isString());
}

TEST_F(SettingsWindow, FirstStartSaysSoAndTheCloseWritesTheFieldsAndEmptyTexts) {
    EXPECT_EQ(messages, QStringList{QStringLiteral("first open")});
    EXPECT_EQ(field(37), QStringLiteral("-15.00"));
    find<QLineEdit>(QStringLiteral("lineEdit_38"))->setText(QStringLiteral("1.25"));

    const QJsonObject saved = closeAndRead();
    expectComplete(saved);
    int empty = 0;
    for (const QString& key : SettingsModel::keys())
        empty += saved.value(key).toString().isEmpty();
    EXPECT_EQ(empty, 62);
    EXPECT_EQ(saved.value(SettingsModel::reconnectKey).toString(), QStringLiteral("true"));
    for (const auto& voltage : SettingsModel::voltageKeys()) {
        const QString expected = voltage.field == 38 ? QStringLiteral("1.25") : QString(voltage.formDefault);
        EXPECT_EQ(saved.value(voltage.key).toString(), expected) << voltage.key;
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("first open")});
}

struct StartCase {
    const char* name;
    const char* json;
    const char* vgl;    // the "VGL" field (lineEdit_37) after the start
    const char* vbias1; // the "Vbias1" field (lineEdit_38), visible, with a validator
    const char* sideA;  // "side_a" after the close
    const char* damage; // how the start says the file is damaged; empty for a sound file
    bool whole = false; // nothing of it could be read
};

const QString kept = QStringLiteral("./quorin_info.json.damaged");

QString damaged(const char* how, bool whole) {
    return QStringLiteral("./quorin_info.json is damaged: %1. It is kept as %2. %3")
        .arg(QString::fromUtf8(how), kept,
             whole ? QStringLiteral("The defaults are in use.")
                   : QStringLiteral("The values that could be read are in use."));
}

class SettingsStart : public SettingsWindow, public ::testing::WithParamInterface<StartCase> {
protected:
    std::optional<QByteArray> initialFile() const override { return QByteArray(GetParam().json); }
};

// A damaged file is said at start, kept beside the new one (the next close replaces it) and read as
// far as it can be; a sound one quietly.
TEST_P(SettingsStart, ShowsWhatTheFileHoldsAndTheCloseHealsIt) {
    const StartCase& c = GetParam();
    if (*c.damage) {
        EXPECT_EQ(messages, QStringList{damaged(c.damage, c.whole)});
        QFile copy(kept);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray(c.json));
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_FALSE(QFile::exists(kept));
    }
    EXPECT_EQ(field(37), QString(c.vgl));
    EXPECT_EQ(field(38), QString(c.vbias1));

    const QJsonObject saved = closeAndRead();
    expectComplete(saved);
    EXPECT_EQ(saved.value("mVGL").toString(), QString(c.vgl));
    EXPECT_EQ(saved.value("mTFT_Vbias").toString(), QString(c.vbias1));
    EXPECT_EQ(saved.value("side_a").toString(), QString(c.sideA));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStart,
    ::testing::Values(StartCase{"Stored", R"({"mVGL": "-14.5", "mTFT_Vbias": "2.5", "side_a": "left"})",
                                "-14.5", "2.5", "left", ""},
                      // What the visible fields' validator would refuse keeps the field's form text.
                      StartCase{"OutOfRange", R"({"mTFT_Vbias": "25.00"})", "-15.00", "0.5", "",
                                "mTFT_Vbias \"25.00\" is not a voltage"},
                      StartCase{"NotAVoltage", R"({"mVGL": "abc", "mTFT_Vbias": "1e3"})", "-15.00", "0.5", "",
                                "mVGL \"abc\" is not a voltage; mTFT_Vbias \"1e3\" is not a voltage"},
                      // Numbers are read as their text.
                      StartCase{"Number", R"({"mVGL": -15, "side_a": 7})", "-15", "0.5", "7",
                                "side_a is a number, not a text; mVGL is a number, not a text"},
                      StartCase{"OtherKinds", R"({"mVGL": true, "side_a": "left"})", "-15.00", "0.5", "left",
                                "mVGL is not a text"},
                      StartCase{"MissingKeys", R"({"side_a": "left"})", "-15.00", "0.5", "left", ""},
                      // An empty text empties a visible field only: a hidden one could not be refilled.
                      StartCase{"EmptyTexts", R"({"mVGL": "", "mTFT_Vbias": ""})", "-15.00", "", "", ""},
                      StartCase{"ExtraKey", R"({"extra": "gone", "mVGL": "-1"})", "-1", "0.5", "", ""},
                      StartCase{"CutShort", R"({"mVGL": "-1", )", "-15.00", "0.5", "",
                                "unterminated object at byte 15", true},
                      StartCase{"TopLevelArray", R"([{"mVGL": "-1"}])", "-15.00", "0.5", "",
                                "not a JSON object", true},
                      StartCase{"Empty", "", "-15.00", "0.5", "", "empty", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the newest damaged file is kept.
class NewlyDamagedSettings : public SettingsWindow {
protected:
    std::unique_ptr<QuorinWidget> createWindow() override {
        QFile older(kept);
        EXPECT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older damaged file");
        return SettingsWindow::createWindow();
    }
    std::optional<QByteArray> initialFile() const override {
        return QByteArray("\x7f"
                          "ELF");
    }
};

TEST_F(NewlyDamagedSettings, ReplacesTheOneKeptBefore) {
    EXPECT_EQ(messages, QStringList{damaged("illegal value at byte 1", true)});
    QFile copy(kept);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("\x7f"
                                         "ELF"));
}

// "Reconnect automatically" as the operator left it comes back with the next start; a file older than
// the switch starts with it on.
class ReconnectSetting : public SettingsWindow, public ::testing::WithParamInterface<const char*> {
protected:
    std::optional<QByteArray> initialFile() const override { return QByteArray(GetParam()); }
};

TEST_P(ReconnectSetting, IsRememberedFromOneRunToTheNext) {
    auto* reconnect = find<QPushButton>(QStringLiteral("reconnectButton"));
    ASSERT_TRUE(reconnect->isCheckable());
    const bool fileSaysOff = QByteArray(GetParam()).contains("\"false\"");
    EXPECT_EQ(reconnect->isChecked(), !fileSaysOff);
    reconnect->click();
    EXPECT_EQ(closeAndRead().value(SettingsModel::reconnectKey).toString(),
              fileSaysOff ? QStringLiteral("true") : QStringLiteral("false"));
}

INSTANTIATE_TEST_SUITE_P(Files, ReconnectSetting,
                         ::testing::Values(R"({"mVGL": "-14.5"})", R"({"reconnectAutomatically": "false"})"),
                         [](const auto& info) { return info.index == 0 ? "OlderFile" : "SwitchedOff"; });

// The specified box, then the file and the reason on the status line.
TEST_F(SettingsWindow, UnwritableFileIsReportedAndTheWindowStillCloses) {
    // A directory stands where the file would go: nothing can replace it.
    ASSERT_TRUE(workDir().mkpath(settingsFile + "/kept"));
    messages.clear();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(messages, QStringList{QStringLiteral("json file error!")});
    EXPECT_EQ(text(QStringLiteral("label_save")), "Cannot write ./quorin_info.json: not a regular file");
    EXPECT_TRUE(workDir().exists(settingsFile + "/kept"));
}

} // namespace
} // namespace quorin::test
