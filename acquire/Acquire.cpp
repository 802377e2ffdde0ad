/*
 * Runs one quorin-acquire command from its parsed options. Listing needs no board. Every other
 * command goes through fixed steps: check the outputs, read the preset, arm the stop signals, open
 * the board, configure it, then hand it to record, takeReference or sweep. Each step that fails
 * stops the run with that failure's exit code and message, so a refused output or preset never
 * reaches the board.
 */
#include "acquire/Acquire.h"

#include "acquire/Board.h"
#include "acquire/StopSignals.h"
#include "acquisition/DataExport.h"
#include "acquisition/OutputLock.h"
#include "device/BoardOpening.h"

#include <QFileInfo>

#include <iostream>

namespace quorin::acquire {

// Writes the message to standard error with the tool's prefix and returns `code` unchanged, so
// callers can write `return failWith(...)`.
int failWith(int code, const QString& message) {
    std::cerr << "quorin-acquire: " << message.toStdString() << std::endl;
    return code;
}

namespace {

// An output that exists already is replaced only with --overwrite, and never while another program
// writes it (with or without --overwrite): refused before the board is touched.
std::optional<Failure> existingOutput(const AcquireOptions& options) {
    // The lock is checked before --overwrite. A file that another program holds is OutputFailed
    // even with --overwrite, while a file that merely exists is BadUsage only without it.
    const auto exists = [&options](const QString& option, const QString& path) -> std::optional<Failure> {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        if (const OutputLock writer(path); !writer.held())
            return Failure{OutputFailed, writer.error()};
        if (options.overwrite)
            return std::nullopt;
        return Failure{BadUsage,
                       QStringLiteral("--%1: %2 exists (--overwrite replaces it)").arg(option, path)};
    };
    if (!options.out.isEmpty())
        if (auto failure = exists(QStringLiteral("out"), options.out))
            return failure;
    // The CSV paths are derived from the frame count, so with frames at 0 (a --seconds run) there
    // are no CSV names to check.
    if (!options.csvDirectory.isEmpty() && options.frames > 0) {
        const DataFilePaths csv =
            dataFilePaths(options.csvDirectory.toUtf8(), options.csvName, options.frames);
        for (const QString& path : {csv.currentValues, csv.rawSamples})
            if (auto failure = exists(QStringLiteral("csv"), path))
                return failure;
    }
    return std::nullopt;
}

} // namespace

int runAcquire(const AcquireOptions& options) {
    if (options.command == Command::List) {
        FT_STATUS status = FT_OK;
        const std::vector<AttachedBoard> boards = listBoards(status);
        // The message goes to standard error but its code is not returned, so an empty listing
        // still exits Done with nothing on standard output.
        if (boards.empty())
            failWith(Done, QStringLiteral("No board attached"));
        for (const AttachedBoard& board : boards)
            std::cout << board.serial << '\t' << board.description << '\n';
        std::cout.flush();
        return Done;
    }
    if (const auto failure = existingOutput(options))
        return failWith(failure->code, failure->message);
    const auto preset = readPreset(options);
    if (const auto* failure = std::get_if<Failure>(&preset))
        return failWith(failure->code, failure->message);
    // Created only after the checks that need no board, and before the board is opened.
    StopSignals stop; // from here on a stop signal ends the run at the next frame
    auto opened = openBoard(options.serial);
    if (const auto* failure = std::get_if<Failure>(&opened))
        return failWith(failure->code, failure->message);
    // `opened` keeps ownership of the session until runAcquire returns; `board` only borrows it.
    BoardSession& board = *std::get<std::unique_ptr<BoardSession>>(opened);
    if (const auto failure = configure(board, std::get<std::optional<BoardPreset>>(preset), options))
        return failWith(failure->code, failure->message);
    switch (options.command) {
    case Command::Record:
        return record(options, board, stop);
    case Command::Reference:
        return takeReference(options, board, stop);
    case Command::Sweep:
        return sweep(options, board, stop);
    // List has already returned above, so this case only completes the switch.
    case Command::List:
        break;
    }
    return Done;
}

} // namespace quorin::acquire
