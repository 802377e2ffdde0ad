#include "acquire/Acquire.h"

#include "acquire/Board.h"
#include "acquire/StopSignals.h"

#include <iostream>

namespace quorin::acquire {

int failWith(int code, const QString& message) {
    std::cerr << "quorin-acquire: " << message.toStdString() << std::endl;
    return code;
}

int runAcquire(const AcquireOptions& options) {
    if (options.command == Command::List) {
        for (const auto& [serial, description] : listBoards())
            std::cout << serial.toStdString() << '\t' << description.toStdString() << '\n';
        std::cout.flush();
        return Done;
    }
    const auto preset = readPreset(options);
    if (const auto* failure = std::get_if<Failure>(&preset))
        return failWith(failure->code, failure->message);
    StopSignals stop; // from here on a stop signal ends the run at the next frame
    auto opened = openBoard(options.serial);
    if (const auto* failure = std::get_if<Failure>(&opened))
        return failWith(failure->code, failure->message);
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
    case Command::List:
        break;
    }
    return Done;
}

} // namespace quorin::acquire
