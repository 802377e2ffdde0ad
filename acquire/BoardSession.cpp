/*
 * Wraps the driver's handle for one board in a move-only BoardSession and carries the settings the
 * board took. open finds the serial among the listed boards, runs the opening handshake and clears
 * the shared record of applied configuration. configure sends the preset's packets, or the chip
 * and range packets, in order, and records their names only after every packet was taken.
 * setDacVoltage reuses that shared record, or else the board's own read-back, so that a voltage
 * packet changes one channel only. The destructor closes the handle that the session still owns.
 */
#include "acquire/BoardSession.h"

#include "device/BoardOpening.h"
#include "device/CommandFrames.h"
#include "device/ParameterBlock.h"
#include "runstate/AppliedToBoard.h"

#include <QFile>

#include <algorithm>

namespace quorin::acquire {

// Converts the driver's serial and description of each board to QString, keeping the driver's
// order.
std::vector<std::pair<QString, QString>> listBoards() {
    FT_STATUS status = FT_OK;
    std::vector<std::pair<QString, QString>> boards;
    for (const AttachedBoard& board : quorin::listBoards(status))
        boards.emplace_back(QString::fromStdString(board.serial), QString::fromStdString(board.description));
    return boards;
}

// Loads --preset, lets --chip and --range override its values, and reports a file that cannot be
// read or parsed as BadUsage, named by the option.
std::variant<std::optional<BoardPreset>, Failure> readPreset(const AcquireOptions& options) {
    if (options.presetFile.isEmpty())
        return std::optional<BoardPreset>();
    const QString option = QStringLiteral("--preset ") + options.presetFile + QStringLiteral(": ");
    QFile file(options.presetFile);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{BadUsage, option + file.errorString()};
    auto parsed = parsePreset(file.readAll());
    if (const auto* error = std::get_if<PresetError>(&parsed))
        return Failure{BadUsage, option + error->message};
    BoardPreset preset = std::get<BoardPreset>(parsed);
    preset.chip = options.chip.value_or(preset.chip);
    preset.range = options.range.value_or(preset.range);
    return std::optional<BoardPreset>(preset);
}

std::variant<BoardSession, Failure> BoardSession::open(const QString& serial) {
    FT_STATUS status = FT_OK;
    const std::vector<std::string> serials = listSerials(status);
    // An empty serial picks the first listed board. With no board attached it stays empty, is not
    // found, and the result is "No board attached".
    const std::string wanted = serial.isEmpty() && !serials.empty() ? serials.front() : serial.toStdString();
    if (std::find(serials.begin(), serials.end(), wanted) == serials.end())
        return Failure{NoBoard, serial.isEmpty() ? QStringLiteral("No board attached")
                                                 : QStringLiteral("No board with serial ") + serial};
    const OpenedBoard opened = openBoard(wanted, status);
    if (opened.outcome == Opening::CannotOpen)
        return Failure{NoBoard, QStringLiteral("Cannot open the board ") + QString::fromStdString(wanted)};
    if (opened.outcome == Opening::NoReply)
        return Failure{NoBoard, QStringLiteral("No reply from the board")};
    // Cleared so that setDacVoltage later sees only the settings given in this run, not those of
    // an earlier board.
    appliedConfiguration.clear(); // what this board is given from now on
    return BoardSession(opened.handle, QString::fromStdString(wanted));
}

// std::exchange leaves the moved-from session with a null handle, so its destructor does not close
// the board that now belongs to this one.
BoardSession::BoardSession(BoardSession&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), serial_(std::move(other.serial_)),
      currentRange_(std::move(other.currentRange_)), rangeFactor_(other.rangeFactor_),
      chipType_(std::move(other.chipType_)) {}

BoardSession::~BoardSession() {
    if (handle_)
        FT_Close(handle_);
}

// applyConfiguration's status is not read here; only a return value other than FT_OK counts, and
// it becomes BoardLost.
std::optional<Failure> BoardSession::apply(const Bytes& packet) {
    FT_STATUS status = FT_OK;
    if (applyConfiguration(handle_, packet, status) != FT_OK)
        return Failure{BoardLost, QStringLiteral("Cannot reach the board")};
    return std::nullopt;
}

// All packets are built first and then sent in order. The first failure stops the sending, and
// then the names below are left as they were.
std::optional<Failure> BoardSession::configure(const std::optional<BoardPreset>& preset,
                                               const AcquireOptions& options) {
    std::vector<Bytes> packets;
    if (preset) {
        packets = presetPackets(*preset).value_or(std::vector<Bytes>{}); // readPreset refused what has none
    } else {
        if (options.chip)
            packets.push_back(modeSelectCommand(chipPreset(*options.chip).mode));
        if (options.range)
            for (Bytes& packet : rangePackets(*options.range))
                packets.push_back(std::move(packet));
    }
    for (const Bytes& packet : packets)
        if (auto failure = apply(packet))
            return failure;
    // The preset's chip and range already hold any --chip and --range from readPreset.
    const std::optional<ChipType> chip = preset ? std::optional(preset->chip) : options.chip;
    const std::optional<int> range = preset ? std::optional(preset->range) : options.range;
    if (chip)
        chipType_ = chipTypeName(*chip);
    if (range) {
        // Ranges are numbered from 1, so range 1 reads currentRangeNames[0] and range 4 reads
        // currentRangeNames[3].
        currentRange_ = QString::fromLatin1(currentRangeNames[static_cast<std::size_t>(*range - 1)]);
        rangeFactor_ = rangeFactorFor(*range);
    }
    return std::nullopt;
}

// The voltage packet carries every channel: the others keep what this run gave them, or else what the
// board reports holding.
std::optional<Failure> BoardSession::setDacVoltage(std::size_t slot, double volts) {
    // Uses the codes that this run has already given every channel. Only when there are none is
    // the board asked, and a read that is not Complete ends the run as BoardLost.
    std::optional<std::array<int, 16>> codes = appliedConfiguration.dacCodes();
    if (!codes) {
        FT_STATUS status = FT_OK;
        const ReadBack reply = readParameterBlock(handle_, status);
        if (reply.outcome != ReadBackOutcome::Complete)
            return Failure{BoardLost, QStringLiteral("No reply from the board")};
        codes = dacCodesOf(reply.block);
    }
    (*codes)[slot] = voltageToCode(volts);
    return apply(voltagePacket(*codes));
}

} // namespace quorin::acquire
