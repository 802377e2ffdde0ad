// "Save preset…" and "Load preset…" of the real main window against the simulated board: the file
// found again under the name it was saved as, a refusal before any dialog during a capture, the fields
// as the panel writes them, and the panel's channel names in a preset.
#include "session/BoardSession.h"
#include "session/Preset.h"
#include "tests/support/MainWindowFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>

namespace quorin::test {
namespace {

class Presets : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        messages.clear();
    }
    QString path(const QString& name) const { return workDir().filePath(name); }
};

// Saved as "lab", the preset is "lab.json", which "Load preset…" lists; loaded, its voltages read as
// the panel's own texts.
TEST_F(Presets, APresetSavedWithoutASuffixIsFoundAndReadsAsThePanelWritesIt) {
    openBoard();
    find<QLineEdit>("lineEdit_39")->setText("-10");
    find<QLineEdit>("lineEdit_44")->setText("3.125");
    dialogAnswers = {path("lab")};
    click("savePresetButton");
    EXPECT_EQ(text("label_save"), "Preset saved");
    EXPECT_TRUE(QFile::exists(path("lab.json")));
    EXPECT_FALSE(QFile::exists(path("lab")));

    find<QLineEdit>("lineEdit_39")->setText("1.00");
    dialogAnswers = {path("lab.json")};
    click("loadPresetButton");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(text("label_save"), "Preset loaded");
    EXPECT_EQ(text("lineEdit_39"), "-10.00");
    EXPECT_EQ(text("lineEdit_38"), "0.50");
    EXPECT_EQ(text("lineEdit_44"), "3.125");
    EXPECT_EQ(text("lineEdit_37"), "-15.00"); // a hidden field
}

// During a capture nothing of a preset can reach the board: the operator is told before choosing a file.
TEST_F(Presets, LoadingDuringACaptureIsRefusedBeforeTheFileDialog) {
    openBoard();
    click("pushButton_2");
    dialogAnswers = {path("lab.json")};
    click("loadPresetButton");
    EXPECT_EQ(messages, QStringList{"Access prohibited during operation"});
    EXPECT_TRUE(dialogCaptions.isEmpty()) << dialogCaptions.join('|').toStdString();
}

// A preset written by hand with the panel's labels: "Von" is the channel the chip type's field feeds.
TEST_F(Presets, APresetMayNameChannelsByThePanelsLabels) {
    BoardPreset preset;
    preset.chip = ChipType::TypeB;
    for (std::size_t slot = 0; slot < preset.dacVolts.size(); ++slot)
        preset.dacVolts[slot] = -15;
    QJsonObject root = QJsonDocument::fromJson(presetJson(preset)).object();
    QJsonObject dac = root["dac"].toObject();
    dac.remove("TFT_Vbias");
    dac.remove("GOA_DCH");
    dac["Vbias1"] = 1.25;
    dac["Von"] = 7.5;
    root["dac"] = dac;
    QFile file(path("by-label.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(root).toJson());
    file.close();

    openBoard();
    dialogAnswers = {path("by-label.json")};
    click("loadPresetButton");
    EXPECT_EQ(text("label_save"), "Preset loaded") << messages.join('|').toStdString();
    EXPECT_TRUE(find<QRadioButton>("radioGOA")->isChecked());
    EXPECT_EQ(text("lineEdit_38"), "1.25");
    EXPECT_EQ(text("lineEdit_46"), "7.50"); // "Von" feeds GOA_DCH with Type B
    EXPECT_EQ(board().dacCodes()[3], voltageToCode(1.25));
    EXPECT_EQ(board().dacCodes()[5], voltageToCode(7.5));
}

} // namespace
} // namespace quorin::test
