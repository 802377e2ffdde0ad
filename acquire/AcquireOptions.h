// The command line of quorin-acquire: one command and its options, checked whole before anything
// touches a board or a file.
#pragma once

#include "acquisition/ReferenceCollection.h"
#include "session/SettingPanels.h"
#include "session/VoltageSweep.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace quorin::acquire {

// What the process returns; `--help` lists them.
enum ExitCode : int {
    Done = 0,
    BadUsage = 2,      // an unknown option or a bad value
    NoBoard = 3,       // no such board, or no answer to the handshake
    BoardLost = 4,     // the board went away during the run
    OutputFailed = 5,  // an output file could not be written
    Interrupted = 130, // SIGINT or SIGTERM: stopped at the next frame, files closed valid
};

enum class Command { List, Record, Reference, Sweep };
enum class Scene { Dark, Scene, Light };

struct AcquireOptions {
    Command command = Command::List;

    // The board: a serial number, or the simulated board (its first board when no serial is given).
    QString serial;
    bool simulated = false;
    std::optional<Scene> scene; // only with --simulated

    // Its configuration: a preset file, then the chip and range given here in place of the preset's.
    QString presetFile;
    std::optional<ChipType> chip;
    std::optional<int> range; // 1 = 150 nA … 4 = 1 nA

    // How much: a number of frames (per step for a sweep), or seconds (record only).
    int frames = 0;
    double seconds = 0;
    bool calibrated = false; // the grey maps from the reference files in ./Calibration

    // Outputs: the HDF5 file; for record, optionally the station's two CSV data files.
    QString out;
    QString csvDirectory;
    QString csvName;

    Reference reference = Reference::FullOff; // reference dark (Full-OFF) or bright (Full-ON)

    // Sweep: one DAC channel from a voltage to another in steps.
    QString dacChannel;
    double from = 0;
    double to = 0;
    double step = 0;

    bool quiet = false;
    bool overwrite = false; // an existing output is replaced, not refused
};

struct UsageError {
    QString message; // one line naming the option
};
struct HelpText {
    QString text;
};

// `arguments` without the program name.
std::variant<AcquireOptions, UsageError, HelpText> parseOptions(const QStringList& arguments);

} // namespace quorin::acquire
