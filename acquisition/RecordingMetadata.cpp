/*
 * Fills recording metadata from the applied board configuration: named DAC voltages, frame rate,
 * ADC register and mode.
 */
#include "acquisition/RecordingMetadata.h"

namespace quorin {

void describeAppliedBoard(const AppliedConfiguration& applied, RecordingMetadata& metadata) {
    // Clearing before each optional read keeps a setting the board no longer reports from carrying
    // an earlier value.
    metadata.dacVoltages.clear();
    if (const auto codes = applied.dacCodes())
        for (std::size_t slot = 0; slot < codes->size(); ++slot)
            metadata.dacVoltages.push_back(
                {QString::fromLatin1(dacChannels[slot]), codeToVolts((*codes)[slot])});
    metadata.frameRate = applied.framesPerSecond();
    metadata.cfgReg.reset();
    if (const auto adc = applied.adc())
        metadata.cfgReg = adc->cfgReg;
    metadata.mode.clear();
    if (const auto mode = applied.mode())
        metadata.mode = *mode == BoardMode::Goa ? QStringLiteral("GOA") : QStringLiteral("SCAN");
}

} // namespace quorin
