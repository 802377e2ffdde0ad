/*
 * Puts the board layer's results into the tool's Failure form, each with its exit code. readPreset
 * loads --preset and lets --chip and --range override its values. openBoard turns an open refusal
 * into NoBoard. configure applies either the merged preset or the lone chip and range, and
 * failureOf maps any setting the board did not take to BoardLost.
 */
#include "acquire/Board.h"

#include "device/BoardOpening.h"

#include <QFile>

namespace quorin::acquire {

std::variant<std::optional<BoardPreset>, Failure> readPreset(const AcquireOptions& options) {
    if (options.presetFile.isEmpty())
        return std::optional<BoardPreset>();
    // Prefix for every message, so each error names the option and the file, as in "--preset FILE:
    // <reason>".
    const QString option = QStringLiteral("--preset ") + options.presetFile + QStringLiteral(": ");
    QFile file(options.presetFile);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{BadUsage, option + file.errorString()};
    auto parsed = parsePreset(file.readAll());
    if (const auto* error = std::get_if<PresetError>(&parsed))
        return Failure{BadUsage, option + error->message};
    BoardPreset preset = std::get<BoardPreset>(parsed);
    // Merged here, so configure needs to apply only the preset when one is given.
    preset.chip = options.chip.value_or(preset.chip);
    preset.range = options.range.value_or(preset.range);
    return std::optional<BoardPreset>(preset);
}

// Any refusal from openListedBoard becomes NoBoard with its message; on success the session is
// moved out to the caller.
std::variant<std::unique_ptr<BoardSession>, Failure> openBoard(const QString& serial) {
    auto opened = openListedBoard(serial);
    if (const auto* refused = std::get_if<OpenRefusal>(&opened))
        return Failure{NoBoard, refused->message};
    return std::move(std::get<std::unique_ptr<BoardSession>>(opened));
}

// Every Applied value other than Done is reported the same way, as BoardLost.
std::optional<Failure> failureOf(Applied applied) {
    if (applied == Applied::Done)
        return std::nullopt;
    return Failure{BoardLost, QStringLiteral("Cannot reach the board")};
}

std::optional<Failure> configure(BoardSession& board, const std::optional<BoardPreset>& preset,
                                 const AcquireOptions& options) {
    // Given a preset, only the preset is applied; --chip and --range already sit inside it.
    if (preset)
        return failureOf(board.applyPreset(*preset));
    // The chip is applied before the range, and a chip that fails stops the run before the range
    // is sent.
    if (options.chip)
        if (auto failure = failureOf(board.applyChip(*options.chip)))
            return failure;
    if (options.range)
        return failureOf(board.applyRange(*options.range));
    return std::nullopt;
}

} // namespace quorin::acquire
