// What the module sets up once for the whole interpreter: the Qt core application the board sessions
// expect, the driver backend every board goes through (real boards, or simulated ones), and the errors
// it raises.
#pragma once

#include "sim/SimulatedBoard.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorin::python {

// Raised in Python as quorin.BoardError, and its subclasses quorin.BoardNotFound and quorin.BoardLost.
struct BoardError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct BoardNotFound : BoardError {
    using BoardError::BoardError;
};
struct BoardLost : BoardError {
    using BoardError::BoardError;
};
// Raised as OSError: a file that could not be read or written.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes a Qt core application when the interpreter has none (a script's own QApplication is used as
// it is).
void ensureCoreApplication();

// The driver backend is one for the process: real boards, or the simulated ones. Held while a board is
// open or listed: the kind asked for is installed when none is held, and another kind is refused
// (BoardError) while one is.
class BackendUse {
public:
    explicit BackendUse(bool simulated);
    ~BackendUse();
    BackendUse(const BackendUse&) = delete;
    BackendUse& operator=(const BackendUse&) = delete;
};

// The simulated boards from now on, by serial number (refused while a backend is held).
void simulateBoards(const std::vector<std::string>& serials);
std::vector<std::string> simulatedSerials();
// The simulated board of this serial number; null on real boards.
std::shared_ptr<sim::SimulatedBoard> simulatedBoard(const std::string& serial);

} // namespace quorin::python
