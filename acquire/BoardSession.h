// The board of one run of quorin-acquire: listed, opened with the station's handshake, given its
// configuration through the code the station's panels use, and closed.
#pragma once

#include "acquire/AcquireOptions.h"
#include "controls/Preset.h"
#include "device/ftd2xx.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quorin::acquire {

// Why a run ends early: its exit code and a one-line message.
struct Failure {
    ExitCode code;
    QString message;
};

// The attached boards: serial and description, in the driver's order.
std::vector<std::pair<QString, QString>> listBoards();

// The preset of --preset, read whole, with --chip and --range in place of its own; nothing without
// --preset. A file that cannot be read or is malformed is bad usage, named by the option.
std::variant<std::optional<BoardPreset>, Failure> readPreset(const AcquireOptions& options);

class BoardSession {
public:
    // Opens the board of this serial (the first listed when empty) and checks that it answers.
    static std::variant<BoardSession, Failure> open(const QString& serial);
    BoardSession(BoardSession&& other) noexcept;
    BoardSession& operator=(BoardSession&&) = delete;
    ~BoardSession(); // closes the board

    // The preset, else the chip and range of the options; each packet applied as the panels apply it.
    std::optional<Failure> configure(const std::optional<BoardPreset>& preset, const AcquireOptions& options);
    // One DAC channel at a new voltage, the others as the board holds them. Nothing on success.
    std::optional<Failure> setDacVoltage(std::size_t slot, double volts);

    FT_HANDLE handle() const { return handle_; }
    const QString& serial() const { return serial_; }
    // What the board took here: the range's name and factor, the chip type's name (empty: not given).
    const QString& currentRange() const { return currentRange_; }
    int rangeFactor() const { return rangeFactor_; }
    const QString& chipType() const { return chipType_; }

private:
    BoardSession(FT_HANDLE handle, QString serial) : handle_(handle), serial_(std::move(serial)) {}
    std::optional<Failure> apply(const Bytes& packet);

    FT_HANDLE handle_ = nullptr;
    QString serial_;
    QString currentRange_;
    int rangeFactor_ = 25;
    QString chipType_;
};

} // namespace quorin::acquire
