/*
 * Gathers into one RecordingMetadata what the board, its state and its capture say, plus the
 * program version, the title, the requested frame count and the defect mask. Each state setting
 * that is not known yet is left out.
 */
#include "session/RecordingDescription.h"

#include "session/BoardSession.h"

#include <QFileInfo>

namespace quorin {

RecordingMetadata describeRecording(const BoardSession& board, const QString& title,
                                    std::uint64_t framesRequested, std::vector<std::uint8_t> defectMask) {
    const BoardState& state = board.state();
    RecordingMetadata metadata;
    metadata.title = title;
    metadata.boardSerial = QString::fromStdString(board.serial());
    metadata.currentRange = state.currentRangeName();
    const Conversion conversion = state.conversion();
    metadata.rangeFactor = conversion.rangeFactor;
    metadata.int0Time = conversion.int0Time;
    metadata.chipType = state.chipTypeName();
    // Without DAC codes the list of voltages stays empty.
    if (const auto codes = state.dacCodes())
        for (std::size_t slot = 0; slot < codes->size(); ++slot)
            metadata.dacVoltages.push_back(
                {QString::fromLatin1(dacChannels[slot]), asWritten(codeToVolts((*codes)[slot]))});
    if (const auto rate = state.framesPerSecond())
        metadata.frameRate = asWritten(*rate);
    if (const auto adc = state.adc())
        metadata.cfgReg = adc->cfgReg;
    if (const auto mode = state.mode())
        metadata.mode = *mode == BoardMode::Goa ? QStringLiteral("GOA") : QStringLiteral("SCAN");
    const Quorin_VideoThread& capture = board.capture();
    // True whenever the capture's level maps are not the default ones.
    metadata.calibrationMapsInUse = !capture.levelMaps()->areDefault();
    metadata.orientation = capture.orientation();
    metadata.programVersion = QStringLiteral(QUORIN_PROGRAM_VERSION);
    metadata.framesRequested = framesRequested;
    metadata.defectMask = std::move(defectMask);
    return metadata;
}

QString recordingFileTitle(const QString& path) {
    // completeBaseName drops only the last suffix: "runs/run.v2.h5" gives "run.v2".
    return QFileInfo(path).completeBaseName();
}

} // namespace quorin
