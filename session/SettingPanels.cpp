/*
 * Pure conversions behind the main window's voltage, chip-type and current-range panels. They map
 * field order to packet slots for a chip type, convert between texts and volts, and build the
 * voltage packet.
 */
#include "session/SettingPanels.h"

#include "device/AppliedConfiguration.h"

namespace quorin {

std::array<int, 16> voltageSlotFields(ChipType chip) {
    // The identity mapping: under Type A each slot reads the field with its own index.
    std::array<int, 16> fields{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    if (chip == ChipType::TypeB) {
        // Under Type B the four entries form one cycle. For example, slot index 2 reads field 12
        // ("Voff"), and field 2 ("VGL") feeds slot index 11.
        constexpr int vgl = 2, goaDch = 5, von = 11, voff = 12;
        fields[2] = voff;    // slot 3, VGL
        fields[5] = von;     // slot 6, GOA_DCH
        fields[11] = vgl;    // slot 12, Pixel_DC3
        fields[12] = goaDch; // slot 13, Vclk_H
    }
    return fields;
}

double voltsFromText(const QString& text) {
    return text.toDouble(); // the C locale; 0 when the text is not a number
}

QString channelToolTip(std::size_t slot) {
    return QStringLiteral("Channel %1, slot %2").arg(QLatin1String(dacChannels[slot])).arg(slot + 1);
}

QString voltsText(double volts) {
    constexpr int mostDecimals = 12;
    QString text = QString::number(volts, 'f', 2);
    // For example, 0.125 gives "0.13" at two decimals, which does not read back as 0.125, so
    // "0.125" is used. A value like 1/3 never reads back exactly, so it stops at twelve decimals.
    for (int decimals = 3; decimals <= mostDecimals && text.toDouble() != volts; ++decimals)
        text = QString::number(volts, 'f', decimals);
    return text;
}

Bytes voltagePanelPacket(const std::array<QString, 16>& fieldTexts, ChipType chip) {
    const std::array<int, 16> fields = voltageSlotFields(chip);
    std::array<int, 16> codes{};
    for (std::size_t slot = 0; slot < codes.size(); ++slot)
        codes[slot] = voltageToCode(voltsFromText(fieldTexts[fields[slot]]));
    return voltagePacket(codes);
}

const ChipPreset& chipPreset(ChipType chip) {
    static const ChipPreset typeA{BoardMode::Scan, {"12.00", "-12.00", "17.00", "-17.00"}};
    static const ChipPreset typeB{BoardMode::Goa, {"15.00", "-15.00", "-15.00", "-15.00"}};
    return chip == ChipType::TypeA ? typeA : typeB;
}

int rangeFactorFor(int range) {
    // Ranges 1 and 2 give 25, and every other number gives 4.
    return range <= 2 ? 25 : 4;
}

} // namespace quorin
