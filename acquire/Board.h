// The board of one run of quorin-acquire: listed, opened and configured through the board session
// every front end uses (session/BoardSession.h), with what fails worded as the tool's exit.
#pragma once

#include "acquire/AcquireOptions.h"
#include "session/BoardSession.h"
#include "session/Preset.h"

#include <QString>

#include <memory>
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

// The preset of --preset, read whole, with --chip and --range in place of its own; nothing without
// --preset. A file that cannot be read or is malformed is bad usage, named by the option.
std::variant<std::optional<BoardPreset>, Failure> readPreset(const AcquireOptions& options);

// Opens the board of this serial (the first listed when empty) and checks that it answers.
std::variant<std::unique_ptr<BoardSession>, Failure> openBoard(const QString& serial);

// The preset, else the chip and range of the options; each packet applied as the panels apply it.
std::optional<Failure> configure(BoardSession& board, const std::optional<BoardPreset>& preset,
                                 const AcquireOptions& options);

// A setting the board did not take, as the tool's failure; nothing when it did.
std::optional<Failure> failureOf(Applied applied);

} // namespace quorin::acquire
