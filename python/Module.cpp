// The `quorin` Python module: boards, frames as numpy arrays, recordings, sweeps and references from a
// script, through the board session every front end uses. This file holds the Python surface only:
// argument checks naming the argument, conversions, docstrings.

// Python's headers before Qt's, whose `slots` macro they would trip over.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "acquisition/CalibrationFiles.h"
#include "acquisition/WholeFile.h"
#include "device/AppliedConfiguration.h"
#include "device/BoardOpening.h"
#include "device/CommandFrames.h"
#include "python/Board.h"
#include "python/Frames.h"
#include "python/Runtime.h"
#include "session/Preset.h"
#include "session/VoltageSweep.h"

#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace quorin;
using namespace quorin::python;

namespace {

using Milliseconds = std::chrono::milliseconds;

// Every argument check ends here, so each ValueError starts with the argument's Python name:
// refuse("timeout", "expected seconds above 0") raises ValueError("timeout: expected seconds above
// 0"). Because it never returns, sceneOf and slotOf can end without a return after calling it.
[[noreturn]] void refuse(const std::string& argument, const std::string& problem) {
    throw py::value_error(argument + ": " + problem);
}

// Going through os.fspath accepts a str as well as a pathlib.Path or any os.PathLike. The result
// becomes Python text, then a UTF-8 std::string, then the QString that the board session and file
// calls take.
QString pathOf(const py::object& path) {
    return QString::fromStdString(
        py::str(py::module_::import("os").attr("fspath")(path)).cast<std::string>());
}

// None stays None, so the callee's default bound applies. The test is written negated so that NaN,
// which fails every comparison, is refused along with 0 and negatives. Seconds are rounded up to
// whole milliseconds, so a small positive bound never becomes zero: 0.0015 s gives ceil(1.5) = 2
// ms, and 2.0 s gives 2000 ms.
std::optional<Milliseconds> boundOf(const std::optional<double>& timeout) {
    if (!timeout)
        return std::nullopt;
    if (!(*timeout > 0))
        refuse("timeout", "expected seconds above 0");
    return Milliseconds(static_cast<long long>(std::ceil(*timeout * 1000)));
}

// This takes a long long so that a Python int beyond the C int range gets this message instead of
// failing pybind11's conversion. The accepted range is 1 to INT_MAX inclusive: 0, -5 and
// 3000000000 are all refused.
int atLeastOne(const char* argument, long long value) {
    if (value < 1 || value > std::numeric_limits<int>::max())
        refuse(argument, "expected a whole number of at least 1, got " + std::to_string(value));
    return static_cast<int>(value);
}

// One table serves both directions, so the Python names and light sources stay paired: sceneOf
// maps a name to its source, and sceneName maps a source back to its name.
const std::vector<std::pair<std::string, sim::LightSource>> scenes = {{"dark", sim::LightSource::Dark},
                                                                      {"scene", sim::LightSource::Scene},
                                                                      {"light", sim::LightSource::FullLight}};

// The match is exact and case-sensitive, so "Dark" is refused with a ValueError naming "scene".
sim::LightSource sceneOf(const std::string& name) {
    for (const auto& [scene, light] : scenes)
        if (scene == name)
            return light;
    refuse("scene", "expected \"dark\", \"scene\" or \"light\", got \"" + name + "\"");
}

// A light source missing from the table gives an empty string rather than an error.
std::string sceneName(sim::LightSource light) {
    for (const auto& [scene, source] : scenes)
        if (source == light)
            return scene;
    return {};
}

// The channel names of presets and recording files (GOA_DC2 … BK1).
// A channel name (GOA_DC2 … BK1) or the main panel's label, which names the channel its field feeds
// with the board's chip type.
std::size_t slotOf(const Board& board, const std::string& channel) {
    // When the board has not reported its chip type, the name is looked up as for TypeA, since
    // dacSlotNamed needs a chip type to resolve panel labels.
    const ChipType chip = board.state().chipType().value_or(ChipType::TypeA);
    if (const auto slot = dacSlotNamed(QString::fromStdString(channel), chip))
        return *slot;
    refuse("channel", "no DAC channel \"" + channel + "\"");
}

// The test is negated so that NaN fails as well as any magnitude above sweepVoltageLimit; the
// limit itself is accepted. set_voltage and both ends of a sweep go through it.
void checkVolts(const char* argument, double volts) {
    if (!(std::abs(volts) <= sweepVoltageLimit))
        refuse(argument, "outside -20 to 20 V");
}

// The preset file, read whole; OSError when it cannot be read, ValueError naming what is wrong in it.
BoardPreset readPreset(const QString& path) {
    QFile file(path);
    // A file that cannot be opened raises FileError, which the module's translator turns into
    // OSError with Qt's reason appended.
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(("Cannot read " + path + ": " + file.errorString()).toStdString());
    // parsePreset returns either a BoardPreset or a PresetError. The error's message becomes a
    // ValueError naming "path", so a malformed file is told apart from an unreadable one.
    auto parsed = parsePreset(file.readAll());
    if (const auto* error = std::get_if<PresetError>(&parsed))
        refuse("path", ("Cannot load " + path + ": " + error->message).toStdString());
    return std::get<BoardPreset>(parsed);
}

// A vector handed to numpy without a copy: the array owns it.
template <typename T> py::array ownedArray(std::vector<T> values, std::vector<py::ssize_t> shape) {
    // The vector moves to the heap so its buffer keeps a fixed address. The capsule deletes it
    // when numpy frees the array, so no copy is made and nothing is freed while the array lives.
    // The shape's product must equal the vector's size: three sweep steps need 3 × 256 × 256 =
    // 196608 values.
    auto* owned = new std::vector<T>(std::move(values));
    return py::array_t<T>(std::move(shape), owned->data(),
                          py::capsule(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); }));
}

// The object is round-tripped through compact JSON text and Python's json.loads, so the caller
// gets plain dicts, lists, numbers and strings rather than wrapped Qt objects.
py::object jsonValue(const QJsonObject& object) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return py::module_::import("json").attr("loads")(py::bytes(text.constData(), text.size()));
}

const char* moduleDoc = R"(Quorin sensor boards from Python.

Open a board, give it settings, take frames as numpy arrays, record HDF5 files in the station's layout,
sweep a DAC voltage and take dark and bright references, through the same board session as the
station and quorin-acquire.

    import quorin
    with quorin.open(simulated=True) as board:
        board.set_range("10nA")
        frame = board.grab()
        frame.current            # numpy float32 (256, 256), nA, in the board's pixel order
        for frame in board.frames(100):
            ...
        board.record("run.h5", frames=500)

Boards are real (through the FTDI bridge) or simulated (simulated=True): one kind at a time in a
process, since the driver has one backend; quorin.simulate() chooses the simulated boards' serial
numbers. Every call that waits for the board releases the interpreter lock, and Ctrl+C ends the wait
at the next frame (a file being written is closed valid first). Errors: quorin.BoardNotFound,
quorin.BoardLost and quorin.BoardError (their common base) with the station's wording, ValueError
for a bad argument (naming it), OSError for files.)";

} // namespace

// The module name given here must match the built extension's file name, or Python's import of
// quorin fails to find its init function.
PYBIND11_MODULE(quorin, m) {
    m.doc() = moduleDoc;

    // Registered base first: a subclass's translation is tried before its base's.
    auto& boardError = py::register_local_exception<BoardError>(m, "BoardError");
    boardError.doc() = "The board refused or did not answer; the base of BoardNotFound and BoardLost.";
    py::register_local_exception<BoardNotFound>(m, "BoardNotFound", boardError).doc() =
        "No board of this serial number is listed.";
    py::register_local_exception<BoardLost>(m, "BoardLost", boardError).doc() =
        "The board went away (unplugged, reset) or no longer takes what it is sent.";
    // FileError is not derived from BoardError, so it gets its own translator, which raises
    // OSError with the same text. Any other exception type escapes this catch, and pybind11 tries
    // the next translator, so BoardError and its subclasses still reach their own registrations.
    py::register_local_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const FileError& error) {
            PyErr_SetString(PyExc_OSError, error.what());
        }
    });

    // CHANNELS is a tuple in slot order, so CHANNELS[i] names the DAC slot i that slotOf returns
    // and the voltages property reads.
    py::tuple channels(dacChannels.size());
    for (std::size_t slot = 0; slot < dacChannels.size(); ++slot)
        channels[slot] = dacChannels[slot];
    m.attr("CHANNELS") = channels;
    // RANGES copies currentRangeNames into a tuple of strings. Tuples keep both constants
    // unchangeable from Python.
    m.attr("RANGES") =
        py::tuple(py::cast(std::vector<std::string>(currentRangeNames.begin(), currentRangeNames.end())));

    m.def(
        "simulate", [](const std::vector<std::string>& serials) { simulateBoards(serials); },
        py::arg("serials"),
        R"(Chooses the simulated boards (serial numbers of 1 to 15 characters) that simulated=True lists
and opens from now on; one board, QS2024A001, until this is called. Refused (BoardError) while a
board is open.)");

    m.def(
        "list_boards",
        [](bool simulated) {
            // The Qt application is made before the first board call, since the board session
            // expects one to exist.
            ensureCoreApplication();
            // Holds the requested kind of backend until the lambda returns. Asking for the other
            // kind while a board is open raises BoardError here, before anything is listed.
            BackendUse backend(simulated);
            std::vector<AttachedBoard> boards;
            {
                // The listing runs without the interpreter lock so other Python threads continue.
                // The tuples are built after the block, when the lock is back, since Python
                // objects need it.
                py::gil_scoped_release released;
                FT_STATUS status = FT_OK;
                boards = listBoards(status);
            }
            py::list listed;
            for (const AttachedBoard& board : boards)
                listed.append(py::make_tuple(board.serial, board.description));
            return listed;
        },
        py::arg("simulated") = false,
        R"(The attached boards as [(serial, description), ...]: real boards, or the simulated ones.)");

    m.def(
        "open",
        [](std::optional<std::string> serial, bool simulated, std::optional<std::string> scene) {
            std::optional<sim::LightSource> light;
            // The scene is checked before the board is touched. A scene with a real board is
            // refused, because only the simulator has a light to set.
            if (scene) {
                if (!simulated)
                    refuse("scene", "only with simulated=True");
                light = sceneOf(*scene);
            }
            ensureCoreApplication();
            // The lock stays released until the lambda returns. pybind11 converts the returned
            // Board to a Python object after that, with the lock held again.
            py::gil_scoped_release released;
            return Board::open(QString::fromStdString(serial.value_or("")), simulated, light);
        },
        py::arg("serial") = py::none(), py::kw_only(), py::arg("simulated") = false,
        py::arg("scene") = py::none(),
        R"(Opens the board of this serial number (the first listed when None) and reads what it holds.

simulated=True opens a simulated board; scene="dark", "scene" or "light" sets its light. Use the
board as a context manager, or close() it. BoardNotFound when no such board is listed, BoardError
when it does not answer.)");

    // Simulator is held by shared_ptr so that the object Board.simulator returns can be shared
    // with the runtime's simulated backend.
    py::class_<sim::SimulatedBoard, std::shared_ptr<sim::SimulatedBoard>>(
        m, "Simulator", "The simulated board behind a Board opened with simulated=True.")
        .def_property_readonly("serial", &sim::SimulatedBoard::serial, "Its serial number.")
        .def_property(
            "scene", [](const sim::SimulatedBoard& board) { return sceneName(board.lightSource()); },
            [](sim::SimulatedBoard& board, const std::string& scene) {
                // Setting the scene goes through sceneOf, so an unknown name raises ValueError
                // naming "scene" and leaves the light as it was.
                board.setLightSource(sceneOf(scene));
            },
            "Its light: \"dark\", \"scene\" or \"light\".")
        .def("set_unlimited_pace", &sim::SimulatedBoard::setUnlimitedPace, py::arg("unlimited") = true,
             "Answers each frame request at once instead of at the frame rate it was given.")
        .def("unplug", &sim::SimulatedBoard::unplug, "Pulls its plug: open handles die.")
        .def(
            "plug_back", [](sim::SimulatedBoard& board) { board.plugBack(); },
            "Plugs it back, with its power-on defaults.");

    py::class_<python::Frame>(m, "Frame", R"(One complete frame, never changed once taken.

raw and current are read-only numpy arrays that keep the frame's memory alive on their own.)")
        .def_property_readonly(
            "raw", &python::Frame::raw,
            "numpy uint32 (256, 256): the 20-bit codes as received, in the board's pixel order "
            "(4096 and below: no signal).")
        .def_property_readonly(
            "current", &python::Frame::current,
            "numpy float32 (256, 256): each pixel's current in nA, converted with the frame's "
            "own range factor and INT0, as the recording files store it.")
        .def_property_readonly("time", &python::Frame::time,
                               "Seconds since the epoch when its last block arrived.")
        .def_property_readonly("sequence", &python::Frame::sequence,
                               "Its number within its capture, from 0: a gap is a frame not taken.")
        .def_property_readonly("capture", &python::Frame::capture,
                               "The number of its capture (the board's capture restarts for settings).")
        .def_property_readonly("metadata", &python::Frame::metadata,
                               "What the board held for it, named as the recording file's attributes: "
                               "boardSerial, currentRange, rangeFactor, int0Time, chipType, frameRate, "
                               "CFG_REG, mode, dac_<channel>, ...")
        .def("__repr__", [](const python::Frame& f) {
            // For example: <quorin.Frame QS2024A001 capture 2 sequence 17>.
            return "<quorin.Frame " + f.serial() + " capture " + std::to_string(f.capture()) + " sequence " +
                   std::to_string(f.sequence()) + ">";
        });

    // __iter__ and __enter__ hand back the same iterator, so a for loop or a with block works on
    // the object frames() returned.
    py::class_<FrameIterator>(m, "FrameIterator", R"(Every frame of a board from when it was made, in order.

When Python falls behind by more than its queue, the frames that find no room are counted in
skipped (and show as gaps in sequence): the capture itself never waits.)")
        .def("__iter__", [](FrameIterator& it) -> FrameIterator& { return it; })
        .def("__next__", &FrameIterator::next)
        .def("__enter__", [](FrameIterator& it) -> FrameIterator& { return it; })
        .def("__exit__",
             [](FrameIterator& it, const py::args&) {
                 // The lock is released while close stops the frames. Returning nothing gives
                 // Python None, so an exception raised inside the with block still propagates.
                 py::gil_scoped_release released;
                 it.close();
             })
        .def("close", &FrameIterator::close, py::call_guard<py::gil_scoped_release>(),
             "Takes no more frames.")
        .def_property_readonly("received", &FrameIterator::received, "Frames given so far.")
        .def_property_readonly("skipped", &FrameIterator::skipped, "Frames that found its queue full.");

    // Boards are held by shared_ptr, so grab and frames receive the owning pointer itself and can
    // pass shared ownership on to grabFrame and FrameIterator. __enter__ returns that same
    // pointer, so "with quorin.open() as board" binds the opened Board.
    py::class_<Board, std::shared_ptr<Board>>(m, "Board", "An open board; see quorin.open().")
        .def("__enter__", [](const std::shared_ptr<Board>& board) { return board; })
        .def(
            "__exit__", [](Board& board, const py::args&) { board.close(); },
            py::call_guard<py::gil_scoped_release>())
        .def("close", &Board::close, py::call_guard<py::gil_scoped_release>(),
             "Stops the capture, closes any file being written and the board.")
        .def_property_readonly(
            "closed", [](const Board& board) { return !board.isOpen(); },
            "Whether the board has been closed.")
        .def_property_readonly("serial", &Board::serial, "The board's serial number.")
        .def_property_readonly(
            "simulator", &Board::simulator,
            "The simulated board behind this one (quorin.Simulator); None for a real board.")
        .def_property_readonly(
            "range",
            [](const Board& board) -> std::optional<std::string> {
                // An empty name, meaning an ADC setting that is none of the named ranges, is shown
                // as None.
                const QString name = board.state().currentRangeName();
                return name.isEmpty() ? std::nullopt : std::optional(name.toStdString());
            },
            "The current range the board holds (\"150nA\", \"100nA\", \"10nA\", \"1nA\"); None for another "
            "ADC setting.")
        .def_property_readonly(
            "chip",
            [](const Board& board) -> std::optional<std::string> {
                // Any chip type other than TypeB is shown as "A".
                const std::optional<ChipType> chip = board.state().chipType();
                return chip ? std::optional(std::string(*chip == ChipType::TypeB ? "B" : "A")) : std::nullopt;
            },
            "The chip type of the board's mode: \"A\" (SCAN) or \"B\" (GOA); None when not known.")
        .def_property_readonly(
            "integration_time_us", [](const Board& board) { return board.state().conversion().int0Time; },
            "INT0 in µs, as the board's currents are converted (180 for a board that did not say).")
        .def_property_readonly(
            "range_factor", [](const Board& board) { return board.state().conversion().rangeFactor; },
            "The full-scale factor of the board's ADC configuration (25 or 4).")
        .def_property_readonly(
            "frame_rate", [](const Board& board) { return board.state().framesPerSecond(); },
            "Frames per second of the board's mode, as programmed; None when not known.")
        .def_property_readonly(
            "voltages",
            [](const Board& board) {
                // Until the board has reported its DAC codes, every channel maps to None. Once
                // known, each slot's code goes through codeToVolts, keyed by its name from
                // dacChannels.
                const auto codes = board.state().dacCodes();
                py::dict volts;
                for (std::size_t slot = 0; slot < dacChannels.size(); ++slot)
                    volts[dacChannels[slot]] = codes ? py::cast(codeToVolts((*codes)[slot])) : py::none();
                return volts;
            },
            "The sixteen DAC channels in volts as the board holds them (None while not known).")
        .def_property_readonly(
            "metadata", [](const Board& board) { return metadataDict(board.description()); },
            "What a recording made now would say of the board (as Frame.metadata).")
        .def(
            "set_range",
            [](Board& board, const std::string& range) {
                // The name is parsed while the lock is held, so a bad range raises ValueError
                // before any board call. Only setRange itself runs without the lock.
                const auto number = currentRangeNumber(QString::fromStdString(range));
                if (!number)
                    refuse("range", "expected 150nA, 100nA, 10nA or 1nA, got \"" + range + "\"");
                py::gil_scoped_release released;
                board.setRange(*number);
            },
            py::arg("range"), "Gives the board a current range: \"150nA\", \"100nA\", \"10nA\" or \"1nA\".")
        .def(
            "set_chip",
            [](Board& board, const std::string& chip) {
                // "A" and "B" are mapped directly; any other text goes to chipTypeFromName, so
                // "Type B" is accepted too.
                const auto type = chip == "A" || chip == "B"
                                      ? std::optional(chip == "A" ? ChipType::TypeA : ChipType::TypeB)
                                      : chipTypeFromName(QString::fromStdString(chip));
                if (!type)
                    refuse("chip", "expected A or B, got \"" + chip + "\"");
                py::gil_scoped_release released;
                board.setChip(*type);
            },
            py::arg("chip"),
            "Switches the chip type: \"A\" (SCAN) or \"B\" (GOA); \"Type A\" and \"Type B\" too.")
        .def(
            "set_voltage",
            [](Board& board, const std::string& channel, double volts) {
                // The channel is resolved before the volts are checked, so when both are wrong the
                // channel's error is the one raised.
                const std::size_t slot = slotOf(board, channel);
                checkVolts("volts", volts);
                py::gil_scoped_release released;
                board.setVoltage(slot, volts);
            },
            py::arg("channel"), py::arg("volts"),
            "Gives one DAC channel (named as in presets: GOA_DC2 … BK1, see quorin.CHANNELS, or by the main "
            "panel's label, Vbias1 …) a voltage, the others as the board holds them.")
        .def(
            "load_preset",
            [](Board& board, const py::object& path) {
                // The path is resolved and the preset read and parsed while the lock is held. Only
                // applying the preset to the board runs without it.
                const BoardPreset preset = readPreset(pathOf(path));
                py::gil_scoped_release released;
                board.applyPreset(preset);
            },
            py::arg("path"), "Gives the board a preset file (the station's \"Save preset…\").")
        .def(
            "save_preset",
            [](const Board& board, const py::object& path) {
                const QString file = pathOf(path);
                // presetOf gives nothing until the board has reported its settings. That case
                // raises BoardError before any file is touched.
                const auto preset = presetOf(board.state());
                if (!preset)
                    throw BoardError("The board has not reported its settings");
                // writeWholeFile returns an empty message on success. Any other message becomes
                // FileError, and so an OSError in Python.
                if (const QString error = writeWholeFile(file, presetJson(*preset)); !error.isEmpty())
                    throw FileError(error.toStdString()); // an earlier preset of that name stays as it was
                return file.toStdString();
            },
            py::arg("path"), "Writes what the board holds as a preset file; returns its path.")
        .def(
            "grab",
            [](const std::shared_ptr<Board>& board, std::optional<double> timeout) {
                // None passes through boundOf unchanged, leaving grabFrame to use its default
                // bound.
                return grabFrame(board, boundOf(timeout));
            },
            py::arg("timeout") = py::none(),
            R"(The next complete frame (quorin.Frame). Waits at most timeout seconds (None: three of the
board's silence bounds), then BoardError("No data from the board").)")
        .def(
            "frames",
            [](const std::shared_ptr<Board>& board, std::optional<long long> count, long long queue,
               std::optional<double> timeout) {
                // Zero is accepted and negatives are refused; None asks for frames without end.
                if (count && *count < 0)
                    refuse("count", "expected a whole number of at least 0, got " + std::to_string(*count));
                const auto frames = count ? std::optional<std::uint64_t>(*count) : std::nullopt;
                // The queue must be between 1 and INT_MAX and is then widened to size_t.
                const auto capacity = static_cast<std::size_t>(atLeastOne("queue", queue));
                const auto bound = boundOf(timeout);
                py::gil_scoped_release released;
                // Every argument has been checked before the lock is released, so each ValueError
                // is raised with the lock held. Returning a unique_ptr gives Python sole ownership
                // of the iterator.
                return std::make_unique<FrameIterator>(board, frames, capacity, bound);
            },
            py::arg("count") = py::none(), py::kw_only(), py::arg("queue") = FrameQueue::defaultCapacity,
            py::arg("timeout") = py::none(),
            R"(An iterator (quorin.FrameIterator) of count frames, or of frames without end for None,
from now on and in order. Up to queue frames wait for Python; beyond, frames are counted in
skipped. The board's capture starts with the first frame wanted and runs on until the board is
closed; a setting pauses it, and the frames after it carry the new setting.)")
        .def(
            "record",
            [](Board& board, const py::object& path, long long frames) {
                const QString file = pathOf(path);
                // The path and frame count are checked before the board is touched. The lock is
                // released only around board.record, and the path is converted back once it is
                // held again.
                const int count = atLeastOne("frames", frames);
                {
                    py::gil_scoped_release released;
                    board.record(file, count);
                }
                return file.toStdString();
            },
            py::arg("path"), py::arg("frames"),
            R"(Records frames into an HDF5 file in the station's layout (/frames/current, raw, time,
sequence; the board's settings as attributes) and returns its path. Ctrl+C, a lost board or a
board that stops sending ends it early with the file closed valid, then raises.)")
        .def(
            "sweep",
            [](Board& board, const std::string& channel, double start, double stop, double step,
               long long framesPerStep, const std::optional<py::object>& out) {
                const std::size_t slot = slotOf(board, channel);
                checkVolts("start", start);
                checkVolts("stop", stop);
                // A step of 0 would never move from start; NaN and infinities are refused as well.
                if (step == 0 || !std::isfinite(step))
                    refuse("step", "expected a step other than 0");
                // The voltage list is built and its length checked before any board call, so a
                // sweep with too many steps never starts.
                std::vector<double> voltages = sweepVoltages(start, stop, step);
                if (voltages.size() > sweepStepLimit)
                    refuse("step", "more than 10000 steps");
                const int perStep = atLeastOne("frames_per_step", framesPerStep);
                // Without out, an empty path is passed to board.sweep.
                const QString file = out ? pathOf(*out) : QString();
                SweepSummary summary;
                {
                    py::gil_scoped_release released;
                    summary = board.sweep(slot, std::move(voltages), perStep, file);
                }
                // The array lengths follow the number of voltages in the summary. mean and std
                // must hold steps × 256 × 256 values each: 5 steps need 327680 floats per array.
                const auto steps = static_cast<py::ssize_t>(summary.voltages.size());
                py::dict result;
                result["voltage"] = ownedArray(std::move(summary.voltages), {steps});
                result["mean"] = ownedArray(std::move(summary.mean), {steps, 256, 256});
                result["std"] = ownedArray(std::move(summary.std), {steps, 256, 256});
                // "path" is None when no out was given, even though a key is always present.
                result["path"] = out ? py::cast(file.toStdString()) : py::none();
                return result;
            },
            py::arg("channel"), py::arg("start"), py::arg("stop"), py::arg("step"),
            py::arg("frames_per_step") = 1, py::arg("out") = py::none(),
            R"(Steps one DAC channel from start to stop (included when a step lands on it) and takes
frames_per_step frames at each voltage, after one frame period. Returns {"voltage", "mean",
"std", "path"}: the voltages (V) and each pixel's mean current and standard deviation per step
(steps × 256 × 256, nA), as in the sweep file written to out (every frame and /sweep), when given.)")
        .def(
            "reference",
            [](Board& board, const std::string& kind) {
                // Only the exact strings "dark" and "bright" pass.
                if (kind != "dark" && kind != "bright")
                    refuse("kind", "expected dark or bright, got \"" + kind + "\"");
                QStringList files;
                {
                    py::gil_scoped_release released;
                    // "dark" maps to Reference::FullOff and "bright" to Reference::FullOn.
                    files = board.reference(kind == "dark" ? Reference::FullOff : Reference::FullOn);
                }
                // The file names are converted to Python strings after the block, when the lock is
                // held again.
                std::vector<std::string> paths;
                for (const QString& file : files)
                    paths.push_back(file.toStdString());
                return paths;
            },
            py::arg("kind"),
            R"(Takes a dark (Full-OFF) or bright (Full-ON) reference of 15 frames into ./Calibration,
with its settings stamp in references.json, as the station does; returns the files written.)")
        .def(
            "pixel_health",
            [](const Board& board) {
                QJsonObject health;
                {
                    py::gil_scoped_release released;
                    // Only the board call runs without the lock. jsonValue needs it, because it
                    // imports json and builds Python objects.
                    health = board.pixelHealth();
                }
                return jsonValue(health);
            },
            R"(The panel's defective pixels from this board's last dark and bright references, as
pixel_health.json holds them (counts, lines, thresholds, statistics, defects).)")
        .def("__repr__", [](const Board& board) {
            // " (closed)" is appended once the board has been closed, for example <quorin.Board
            // QS2024A001 (closed)>.
            return "<quorin.Board " + board.serial() + (board.isOpen() ? "" : " (closed)") + ">";
        });
}
