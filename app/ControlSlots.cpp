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
    if (boardTakesSettings() && sendVoltages())
        showReferenceMismatch(QStringLiteral("Voltage set success"));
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

// Each voltage field names the channel it feeds with the chip type selected: Type B moves four.
void Quorin_Interface::showVoltageChannels() {
    const auto fields = voltageFields();
    const auto slotFields = quorin::voltageSlotFields(checkedChip());
    for (std::size_t slot = 0; slot < slotFields.size(); ++slot)
        fields[static_cast<std::size_t>(slotFields[slot])]->setToolTip(quorin::channelToolTip(slot));
}

void Quorin_Interface::onCurrentSetting() {
    if (boardTakesSettings() && sendRange()) {
        showReferenceMismatch(QStringLiteral("Current set success"));
    } else {
        showHeldSelection();
    }
}

std::array<QRadioButton*, 4> Quorin_Interface::rangeButtons() const {
    return {radioButton, radioButton_2, radioButton_3, radioButton_4};
}

// A range or chip the board did not take leaves the selectors on what the board holds. A range setting
// of the developer window's is none of the four: no range is selected then. Of a board that never told
// what it holds, the selection stays as the operator made it.
void Quorin_Interface::showHeldSelection() {
    const quorin::BoardState& held = board->state();
    if (const auto range = held.currentRange()) {
        rangeButtons()[static_cast<std::size_t>(*range - 1)]->setChecked(true);
    } else if (held.adc()) {
        for (QRadioButton* button : rangeButtons()) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }
    if (const auto mode = held.mode())
        (*mode == quorin::BoardMode::Goa ? radioGOA : radioSCAN)->setChecked(true);
}

// The range's preset goes through the developer window's fields and handlers, whose writes reach the
// board through its session: what the board took is then what converts the currents.
bool Quorin_Interface::sendRange() {
    const auto ranges = rangeButtons();
    const auto checked = std::find_if(ranges.begin(), ranges.end(), [](auto* r) { return r->isChecked(); });
    if (checked == ranges.end()) {
        quorin::dialogs::message(QStringLiteral("Please choose a current range"));
        return false;
    }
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
        showReferenceMismatch(label_save->text().section(QLatin1Char('\n'), 0, 0)); // the line above stays
    } else {
        showHeldSelection();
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
