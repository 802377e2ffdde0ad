/*
 * Turns the argument list into an AcquireOptions and checks it whole. parseOptions declares every
 * option to QCommandLineParser and parses. It answers --help with the help text. Otherwise it
 * passes the parser to optionsFrom, which picks the command, refuses options that the command does
 * not take, then reads and checks each group through readBoard, readRecord and readSweep. Any
 * refusal is thrown as Refused from deep inside these helpers and caught only in parseOptions,
 * where it becomes the one-line UsageError.
 */
#include "acquire/AcquireOptions.h"

#include "session/Preset.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <map>

namespace quorin::acquire {
namespace {

// Becomes the application description, so it is printed with --help above the option list.
const QString description = QStringLiteral(
    "Headless acquisition from a Quorin board, through the station's own board, capture and recording code.\n"
    "\n"
    "Commands:\n"
    "  list                   the attached boards, one per line: serial, a tab, description\n"
    "  record                 record frames into an HDF5 file (--out), and optionally the station's\n"
    "                         two CSV data files (--csv DIR --name NAME)\n"
    "  reference dark|bright  take a Full-OFF (dark) or Full-ON (bright) reference and write the\n"
    "                         station's calibration files into ./Calibration\n"
    "  sweep                  step one DAC channel (--dac --from --to --step), record --frames K at each\n"
    "                         voltage into one HDF5 file (--out) with /sweep/voltage, /sweep/mean and\n"
    "                         /sweep/std\n"
    "\n"
    "The board is opened with the station's handshake and given the preset, then --chip and --range,\n"
    "as the station's panels give them.\n"
    "\n"
    "Exit codes:\n"
    "  0    done\n"
    "  2    bad usage: an unknown option or a bad value, or an output that exists already\n"
    "  3    no such board, or no answer to the handshake\n"
    "  4    the board was lost during the run\n"
    "  5    an output could not be written (another program writing it is one reason), or a\n"
    "       calibration file for --calibrated cannot be used\n"
    "  130  interrupted by SIGINT or SIGTERM: stopped at the next frame, files closed valid\n"
    "A run that wrote frames leaves a valid file holding them, whatever the exit code.");

// 7 × 24 × 3600 = 604800 s, the limit that the --seconds help text states.
constexpr double longestRecording = 7 * 24 * 3600; // s
// Upper bound on --frames when --csv is given, because those frames are held in memory until the
// CSV files are written.
constexpr int mostCsvFrames = 1000;                // as the station's longest recording

// Thrown by the checks below and caught only in parseOptions; it carries the text of the usage
// error.
struct Refused {
    QString message;
};
// Builds the message as "--option: problem"; for example, refuse("step", "expected a step other
// than 0") gives "--step: expected a step other than 0".
[[noreturn]] void refuse(const QString& option, const QString& problem) {
    throw Refused{QStringLiteral("--") + option + QStringLiteral(": ") + problem};
}

// The options each command takes, beyond --quiet and --help.
const std::map<Command, QStringList>& optionsOf() {
    // The board options that record, reference and sweep share; list takes only --simulated and
    // reference takes nothing more.
    static const QStringList board{"serial", "simulated", "scene", "preset", "range", "chip"};
    static const std::map<Command, QStringList> table{
        {Command::List, {"simulated"}},
        {Command::Record,
         board + QStringList{"frames", "seconds", "calibrated", "out", "csv", "name", "overwrite"}},
        {Command::Reference, board},
        {Command::Sweep,
         board + QStringList{"dac", "from", "to", "step", "frames", "calibrated", "out", "overwrite"}},
    };
    // optionsFrom reads this with at(), so each Command must have an entry here.
    return table;
}

// Refuses text that does not parse and any non-finite value, so infinities and NaN never reach the
// range checks that follow.
double numberOf(const QCommandLineParser& parser, const QString& option) {
    bool ok = false;
    const double value = parser.value(option).toDouble(&ok); // the C locale, whatever the process's
    if (!ok || !std::isfinite(value))
        refuse(option, QStringLiteral("expected a number, got \"%1\"").arg(parser.value(option)));
    return value;
}

// Only whole numbers of 1 or more pass: "0", "-3", "1.5" and "abc" are all refused, because toInt
// fails on "1.5" and "abc".
int framesOf(const QCommandLineParser& parser) {
    bool ok = false;
    const int frames = parser.value("frames").toInt(&ok);
    if (!ok || frames < 1)
        refuse(
            "frames",
            QStringLiteral("expected a whole number of at least 1, got \"%1\"").arg(parser.value("frames")));
    return frames;
}

// Refuses with "needed by <command>" when the option is absent; it does not check the option's
// value.
void require(const QCommandLineParser& parser, const QString& option, const QString& command) {
    if (!parser.isSet(option))
        refuse(option, QStringLiteral("needed by ") + command);
}

// Fills the board fields shared by record, reference and sweep. A serial is required unless
// --simulated is set. --serial with --simulated is allowed, but an empty --serial is refused.
// --scene is accepted only with --simulated.
void readBoard(const QCommandLineParser& parser, AcquireOptions& options) {
    options.simulated = parser.isSet("simulated");
    options.serial = parser.value("serial");
    if (!options.simulated && !parser.isSet("serial"))
        refuse("serial", QStringLiteral("give the board's serial number, or --simulated"));
    if (parser.isSet("serial") && options.serial.isEmpty())
        refuse("serial", QStringLiteral("empty"));
    if (parser.isSet("scene")) {
        if (!options.simulated)
            refuse("scene", QStringLiteral("only with --simulated"));
        static const std::map<QString, Scene> scenes{
            {"dark", Scene::Dark}, {"scene", Scene::Scene}, {"light", Scene::Light}};
        const auto found = scenes.find(parser.value("scene"));
        if (found == scenes.end())
            refuse("scene",
                   QStringLiteral("expected dark, scene or light, got \"%1\"").arg(parser.value("scene")));
        options.scene = found->second;
    }
    options.presetFile = parser.value("preset");
    if (parser.isSet("range")) {
        // currentRangeNumber gives nothing for a name it does not know, and that empty result is
        // the refusal below.
        options.range = currentRangeNumber(parser.value("range"));
        if (!options.range)
            refuse(
                "range",
                QStringLiteral("expected 150nA, 100nA, 10nA or 1nA, got \"%1\"").arg(parser.value("range")));
    }
    if (parser.isSet("chip")) {
        const QString chip = parser.value("chip");
        // The comparison is exact, so "a" or "b" in lower case are refused.
        if (chip != "A" && chip != "B")
            refuse("chip", QStringLiteral("expected A or B, got \"%1\"").arg(chip));
        options.chip = chip == "A" ? ChipType::TypeA : ChipType::TypeB;
    }
}

void readRecord(const QCommandLineParser& parser, AcquireOptions& options) {
    // Equal isSet results mean both options or neither, and either case is refused.
    if (parser.isSet("frames") == parser.isSet("seconds"))
        refuse("frames", QStringLiteral("give either --frames N or --seconds T"));
    if (parser.isSet("frames")) {
        options.frames = framesOf(parser);
    } else {
        options.seconds = numberOf(parser, "seconds");
        // For example, 0 and -1 are refused, 604800 is accepted and 604801 is refused.
        if (!(options.seconds > 0 && options.seconds <= longestRecording))
            refuse("seconds", QStringLiteral("expected a time above 0 and at most %1 (a week), got \"%2\"")
                                  .arg(longestRecording)
                                  .arg(parser.value("seconds")));
    }
    if (parser.isSet("csv") != parser.isSet("name"))
        refuse(parser.isSet("csv") ? "name" : "csv", QStringLiteral("--csv DIR and --name NAME go together"));
    // The CSV files are written once the recording is complete, from frames held in memory until then.
    if (parser.isSet("csv") && (options.frames < 1 || options.frames > mostCsvFrames))
        refuse("csv", QStringLiteral("needs --frames N of at most %1").arg(mostCsvFrames));
    options.csvDirectory = parser.value("csv");
    options.csvName = parser.value("name");
    if (parser.isSet("csv") && (options.csvDirectory.isEmpty() || options.csvName.isEmpty()))
        refuse(options.csvDirectory.isEmpty() ? "csv" : "name", QStringLiteral("empty"));
    // An empty name passes this test, but the check above has already refused an empty --name
    // given with --csv.
    if (options.csvName.contains(u'/') || options.csvName.contains(u'\\'))
        refuse("name", QStringLiteral("a name without / or \\"));
}

// Reads the sweep fields. It requires all five sweep options up front, then checks the voltages,
// the step, the number of steps, and the total frame count across all steps.
void readSweep(const QCommandLineParser& parser, AcquireOptions& options) {
    for (const char* option : {"dac", "from", "to", "step", "frames"})
        require(parser, option, "sweep");
    options.dacChannel = parser.value("dac");
    // The chip type may still come from the preset or --chip later, so a name is accepted if
    // either chip type knows it.
    if (!dacSlotNamed(options.dacChannel, ChipType::TypeA) &&
        !dacSlotNamed(options.dacChannel, ChipType::TypeB))
        refuse("dac", QStringLiteral("no DAC channel \"%1\"").arg(options.dacChannel));
    options.from = numberOf(parser, "from");
    options.to = numberOf(parser, "to");
    options.step = numberOf(parser, "step");
    // Parses the two values again only to test them against sweepVoltageLimit.
    for (const char* option : {"from", "to"})
        if (std::abs(numberOf(parser, option)) > sweepVoltageLimit)
            refuse(option, QStringLiteral("outside -20 to 20 V"));
    // Refused before sweepVoltages is called to count the steps.
    if (options.step == 0)
        refuse("step", QStringLiteral("expected a step other than 0"));
    const auto steps = sweepVoltages(options.from, options.to, options.step).size();
    if (steps > sweepStepLimit)
        refuse("step", QStringLiteral("more than %1 steps").arg(sweepStepLimit));
    options.frames = framesOf(parser);
    // The product is computed in double so that it cannot overflow int; for example, 10 steps of
    // 300,000,000 frames make 3,000,000,000 frames, above 2,147,483,647, and are refused.
    if (static_cast<double>(options.frames) * static_cast<double>(steps) > std::numeric_limits<int>::max())
        refuse("frames", QStringLiteral("more than %1 frames in all").arg(std::numeric_limits<int>::max()));
}

// The first positional argument picks the command. Each option given on the command line must be
// one that this command takes. Only the command's own groups are then read.
AcquireOptions optionsFrom(const QCommandLineParser& parser) {
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        throw Refused{QStringLiteral("no command: list, record, reference or sweep (see --help)")};
    static const std::map<QString, Command> commands{{"list", Command::List},
                                                     {"record", Command::Record},
                                                     {"reference", Command::Reference},
                                                     {"sweep", Command::Sweep}};
    const auto command = commands.find(positional.first());
    if (command == commands.end())
        throw Refused{QStringLiteral("unknown command \"%1\": list, record, reference or sweep")
                          .arg(positional.first())};
    AcquireOptions options;
    options.command = command->second;
    options.quiet = parser.isSet("quiet");

    // --quiet and --help are allowed for every command; the parser's optionNames are the options
    // as given on the command line.
    const QStringList allowed = optionsOf().at(options.command) + QStringList{"quiet", "help"};
    for (const QString& option : parser.optionNames())
        if (!allowed.contains(option))
            refuse(option, QStringLiteral("not an option of ") + positional.first());
    // reference takes its kind (dark or bright) as a second positional argument; every other
    // command takes none.
    const int operands = options.command == Command::Reference ? 2 : 1;
    if (positional.size() > operands)
        throw Refused{QStringLiteral("unexpected \"%1\"").arg(positional.at(operands))};

    switch (options.command) {
    case Command::List:
        options.simulated = parser.isSet("simulated");
        break;
    case Command::Record:
        readBoard(parser, options);
        readRecord(parser, options);
        require(parser, "out", "record");
        break;
    case Command::Reference:
        if (positional.size() < 2 || (positional[1] != "dark" && positional[1] != "bright"))
            throw Refused{QStringLiteral("reference: expected dark or bright")};
        options.reference = positional[1] == "dark" ? Reference::FullOff : Reference::FullOn;
        readBoard(parser, options);
        break;
    case Command::Sweep:
        readBoard(parser, options);
        readSweep(parser, options);
        require(parser, "out", "sweep");
        break;
    }
    // These are read for every command, but the allowed-options check above has already refused
    // them where the command does not take them.
    options.calibrated = parser.isSet("calibrated");
    options.overwrite = parser.isSet("overwrite");
    options.out = parser.value("out");
    // An --out given with an empty value is refused; an absent --out leaves `out` empty.
    if (parser.isSet("out") && options.out.isEmpty())
        refuse("out", QStringLiteral("empty"));
    return options;
}

} // namespace

std::variant<AcquireOptions, UsageError, HelpText> parseOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    // A single dash then works like two, so "-frames 5" is read as "--frames 5".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Shows this help."));
    parser.addOption(help);
    parser.addPositionalArgument("command", QStringLiteral("list, record, reference dark|bright, or sweep"));
    parser.addOptions({
        {"serial", QStringLiteral("The board with this serial number."), "S"},
        {"simulated", QStringLiteral("The simulated board in place of a real one.")},
        {"scene", QStringLiteral("The simulated board's light: dark, scene or light."), "LIGHT"},
        {"preset", QStringLiteral("Give the board this preset file (the station's \"Save preset…\")."),
         "FILE"},
        {"range", QStringLiteral("Current range: 150nA, 100nA, 10nA or 1nA."), "RANGE"},
        {"chip", QStringLiteral("Chip type: A or B."), "TYPE"},
        {"frames", QStringLiteral("Frames to record (per step, for sweep)."), "N"},
        {"seconds", QStringLiteral("Record for this long instead, at most 604800 s (record only)."), "T"},
        {"calibrated", QStringLiteral("Map the picture with the reference files in ./Calibration.")},
        {"out", QStringLiteral("The HDF5 file to write; an existing one is refused unless --overwrite."),
         "FILE.h5"},
        {"overwrite", QStringLiteral("Replace existing output files (--out, and the CSV files of record).")},
        {"csv",
         QStringLiteral("Also write the station's CSV data files into this directory (record, with --frames "
                        "up to 1000: the frames wait in memory until the files are written)."),
         "DIR"},
        {"name", QStringLiteral("The CSV data files' name: NAME_N_Frames.csv (record)."), "NAME"},
        {"dac",
         QStringLiteral("The DAC channel to sweep, by its channel name (TFT_Vbias) or the station's label "
                        "(Vbias1; Von and Voff as the board's chip type maps them)."),
         "NAME"},
        {"from", QStringLiteral("Sweep: the first voltage."), "V"},
        {"to", QStringLiteral("Sweep: the last voltage."), "V"},
        {"step", QStringLiteral("Sweep: the step between voltages."), "V"},
        {"quiet", QStringLiteral("No progress and no summary line.")},
    });
    // QCommandLineParser treats the first element as the program name, so a fixed name is put in
    // front of the arguments.
    if (!parser.parse(QStringList{QStringLiteral("quorin-acquire")} + arguments))
        return UsageError{parser.errorText()};
    if (parser.isSet(help))
        return HelpText{
            // The parser's usage line starts with the name of the running executable; it is
            // replaced with the fixed tool name.
            parser.helpText().replace(QRegularExpression("^Usage: \\S+"), "Usage: quorin-acquire")};
    // Every check in optionsFrom reports a problem by throwing Refused, so this one catch turns
    // all of them into a UsageError.
    try {
        return optionsFrom(parser);
    } catch (const Refused& refused) {
        return UsageError{refused.message};
    }
}

} // namespace quorin::acquire
