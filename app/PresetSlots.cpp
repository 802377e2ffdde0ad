// "Save preset…" and "Load preset…" in the "Setting" menu: the panels' configuration as a preset file,
// and a preset given to the board through the panels' own operations.
#include "app/Quorin_Interface.h"

#include "acquisition/Quorin_VideoThread.h"
#include "acquisition/WholeFile.h"
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "device/TimingPackets.h"
#include "dialogs/OperatorDialogs.h"
#include "session/BoardSession.h"
#include "session/Preset.h"
#include "session/SettingPanels.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>

#include <cmath>
#include <variant>

namespace {

const QString presetFilter = QStringLiteral("Presets (*.json)");

// The developer window's ADC fields, when they hold what the ADC button would send.
std::optional<quorin::AdcSetting> adcOf(const Developer_Mode::Fields& fields) {
    bool int0Ok = false, int1Ok = false;
    const quorin::AdcSetting adc{fields.int0.toInt(&int0Ok), fields.int1.toInt(&int1Ok), fields.cfgReg};
    if (!int0Ok || !int1Ok || !quorin::adcPacketFor(adc.int0, adc.int1, adc.cfgReg.toStdString()))
        return std::nullopt;
    return adc;
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

} // namespace

// What the board runs with beyond chip and range is kept: the developer window's ADC and frame rate
// where they differ from the range's, and a mode other than the chip's.
quorin::BoardPreset Quorin_Interface::panelPreset() const {
    quorin::BoardPreset preset;
    preset.chip = checkedChip();
    const auto fields = voltageFields();
    const auto slotFields = quorin::voltageSlotFields(preset.chip);
    for (std::size_t slot = 0; slot < preset.dacVolts.size(); ++slot) {
        const double volts =
            quorin::voltsFromText(fields[static_cast<std::size_t>(slotFields[slot])]->text());
        // As the DAC takes it: not a number is 0 V, and the codes saturate at the range's ends.
        preset.dacVolts[slot] = std::isfinite(volts) ? std::clamp(volts, -20.0, 20.0) : 0.0;
    }
    const auto ranges = rangeButtons();
    const auto checked = std::find_if(ranges.begin(), ranges.end(), [](auto* r) { return r->isChecked(); });
    preset.range = checked == ranges.end() ? 1 : static_cast<int>(checked - ranges.begin()) + 1;

    const auto rangeTexts = quorin::rangePresetTexts(preset.range);
    const Developer_Mode::Fields developer = developerWindow->fields();
    const auto adc = adcOf(developer);
    const auto rangeAdc =
        adcOf({latin1(rangeTexts->int0), latin1(rangeTexts->int1), latin1(rangeTexts->cfgReg), {}, {}});
    if (adc && (adc->int0 != rangeAdc->int0 || adc->int1 != rangeAdc->int1 ||
                adc->cfgReg.toInt(nullptr, 16) != rangeAdc->cfgReg.toInt(nullptr, 16)))
        preset.developer.adc = adc;
    bool rateOk = false;
    const double rate = developer.frameRate.toDouble(&rateOk);
    if (rateOk && rate > 0 && quorin::timingPackets(rate) && rate != latin1(rangeTexts->frame).toDouble())
        preset.developer.frameRate = rate;
    if (const auto mode = board->state().given().mode();
        mode && *mode != quorin::chipPreset(preset.chip).mode)
        preset.developer.mode = mode;
    return preset;
}

// The panels show the preset: chip, range and the voltage fields, each channel in its chip's field.
void Quorin_Interface::showPreset(const quorin::BoardPreset& preset) {
    (preset.chip == quorin::ChipType::TypeB ? radioGOA : radioSCAN)->setChecked(true);
    rangeButtons()[static_cast<std::size_t>(preset.range - 1)]->setChecked(true);
    const auto fields = voltageFields();
    const auto slotFields = quorin::voltageSlotFields(preset.chip);
    for (std::size_t slot = 0; slot < preset.dacVolts.size(); ++slot)
        fields[static_cast<std::size_t>(slotFields[slot])]->setText(quorin::voltsText(preset.dacVolts[slot]));
}

void Quorin_Interface::savePreset() {
    settingMenu->close();
    const QString path =
        quorin::dialogs::saveFileName(QStringLiteral("Save preset"), presetFilter, QStringLiteral("json"));
    if (path.isEmpty())
        return;
    if (const QString error = quorin::writeWholeFile(path, quorin::presetJson(panelPreset()));
        !error.isEmpty()) {
        quorin::dialogs::message(error); // an earlier preset of that name stays as it was
        return;
    }
    label_save->setText(QStringLiteral("Preset saved"));
}

// A preset is read whole before anything reaches the board; then chip, voltages, range and the
// developer setting go through the panels' operations in that order, and the first failure ends it.
void Quorin_Interface::loadPreset() {
    settingMenu->close();
    if (!boardTakesSettings())
        return;
    const QString path = quorin::dialogs::openFileName(QStringLiteral("Load preset"), presetFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        quorin::dialogs::message(QStringLiteral("Cannot read ") + path);
        return;
    }
    const auto parsed = quorin::parsePreset(file.readAll());
    if (const auto* error = std::get_if<quorin::PresetError>(&parsed)) {
        quorin::dialogs::message(QStringLiteral("Cannot load ") + path + QStringLiteral(": ") +
                                 error->message);
        return;
    }
    if (!boardTakesSettings()) // the board may have gone, or its capture resumed, meanwhile
        return;
    const quorin::BoardPreset& preset = std::get<quorin::BoardPreset>(parsed);
    if (givePreset(preset))
        showReferenceMismatch(QStringLiteral("Preset loaded"));
    else
        showHeldSelection();
}

bool Quorin_Interface::givePreset(const quorin::BoardPreset& preset) {
    showPreset(preset);
    if (!switchChip())
        return false;
    showPreset(preset); // the chip's own voltages give way to the preset's
    if (!sendVoltages() || !sendRange())
        return false;

    const quorin::DeveloperSetting& developer = preset.developer;
    Developer_Mode::Setting setting;
    if (developer.adc)
        setting.adc = {QString::number(developer.adc->int0), QString::number(developer.adc->int1),
                       developer.adc->cfgReg};
    if (developer.frameRate)
        setting.frameRate = QString::number(*developer.frameRate, 'g', QLocale::FloatingPointShortest);
    setting.mode = developer.mode;
    switch (developerWindow->applySetting(setting)) {
    case Developer_Mode::Sent::Done:
        return true;
    case Developer_Mode::Sent::Failed:
        quorin::dialogs::message(QStringLiteral("Cannot reach the board"));
        return false;
    case Developer_Mode::Sent::Refused:
        return false; // the operator has been told why
    }
    return false;
}
