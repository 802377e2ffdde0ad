// The voltage panel, the current range and the chip type: each writes its settings to the board.
#include "app/Quorin_Interface.h"

#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"
#include "session/SettingPanels.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {

void cannotReachBoard() {
    quorin::dialogs::message(QStringLiteral("Cannot reach the board"));
}

} // namespace

// Settings reach the board only while it is open and no capture owns the link.
bool Quorin_Interface::boardTakesSettings() const {
    if (!deviceOpen()) {
        quorin::dialogs::message(QStringLiteral("No Device Connected"));
        return false;
    }
    if (captureRunning()) {
        quorin::dialogs::message(QStringLiteral("Access prohibited during operation"));
        return false;
    }
    return true;
}

void Quorin_Interface::on_TFTConfig_click() {
    if (boardTakesSettings() && sendVoltages()) {
        label_save->setText(QStringLiteral("Voltage set success"));
        showReferenceMismatch();
    }
}

bool Quorin_Interface::sendVoltages() {
    std::array<QString, 16> texts;
    const auto fields = voltageFields();
    std::transform(fields.begin(), fields.end(), texts.begin(), [](const QLineEdit* f) { return f->text(); });
    if (std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.isEmpty(); })) {
        quorin::dialogs::message(QStringLiteral("Some GOA input fields are empty"));
        return false;
    }
    if (board->apply(quorin::voltagePanelPacket(texts, checkedChip())) != quorin::Applied::Done) {
        cannotReachBoard();
        return false;
    }
    return true;
}

quorin::ChipType Quorin_Interface::checkedChip() const {
    return radioGOA->isChecked() ? quorin::ChipType::TypeB : quorin::ChipType::TypeA;
}

void Quorin_Interface::onCurrentSetting() {
    if (boardTakesSettings() && sendRange()) {
        label_save->setText(QStringLiteral("Current set success"));
        showReferenceMismatch();
    }
}

// The range's preset goes through the developer window's fields and handlers, whose writes reach the
// board through its session: what the board took is then what converts the currents.
bool Quorin_Interface::sendRange() {
    const std::array ranges{radioButton, radioButton_2, radioButton_3, radioButton_4};
    const auto checked = std::find_if(ranges.begin(), ranges.end(), [](auto* r) { return r->isChecked(); });
    if (checked == ranges.end())
        return false;
    const int range = static_cast<int>(checked - ranges.begin()) + 1;
    switch (developerWindow->rangePreset(range)) {
    case Developer_Mode::Sent::Done:
        return true;
    case Developer_Mode::Sent::Failed:
        cannotReachBoard();
        return false;
    case Developer_Mode::Sent::Refused:
        return false; // the operator has been told why
    }
    return false;
}

void Quorin_Interface::on_Chip_switch() {
    if (boardTakesSettings() && switchChip()) {
        quorin::dialogs::message(QStringLiteral("Chip select success Need reset voltage"));
        showReferenceMismatch();
    }
}

bool Quorin_Interface::switchChip() {
    const quorin::ChipType chip = checkedChip();
    // The chip's voltages replace the operator's only once the board has taken the chip.
    if (board->applyChip(chip) != quorin::Applied::Done) {
        cannotReachBoard();
        return false;
    }
    const quorin::ChipPreset& preset = quorin::chipPreset(chip);
    const std::array fields{lineEdit_46, lineEdit_47, lineEdit_48, lineEdit_49};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->setText(QString::fromLatin1(preset.voltages[i]));
    return true;
}
