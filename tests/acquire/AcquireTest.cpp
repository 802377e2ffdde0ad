// quorin-acquire on the simulated board: its command line, its exit codes, and the files it leaves,
// read back with Debian's h5py and silx (read_recording.py). Commands run in-process where the test needs to
// act on the board; the program itself runs where a signal or the process's exit code is the point.
#include "acquire/Acquire.h"
#include "acquire/AcquireOptions.h"
#include "acquire/Progress.h"
#include "acquisition/ReferenceStamp.h"
#include "sim/SimulatedBoard.h"
#include "tests/recording/RecordingFiles.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>

#include <pty.h>
#include <unistd.h>

namespace quorin::acquire {
namespace {

using quorin::testing::expectFramesPlot;
using quorin::testing::readWithPython;

QStringList words(const char* line) {
    return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
}

TEST(AcquireOptions, RefusesBadUsageNamingTheOption) {
    struct Case {
        const char* arguments;
        const char* message; // the start of the one-line message
    };
    const Case cases[] = {
        {"", "no command"},
        {"capture --simulated", "unknown command \"capture\""},
        {"record --simulated --frames 3 --out a.h5 --speed 2", "Unknown option 'speed'"},
        {"record --simulated --frames", "Missing value after '--frames'"},
        {"record --frames 3 --out a.h5", "--serial: give the board's serial number, or --simulated"},
        {"record --simulated --frames 0 --out a.h5",
         "--frames: expected a whole number of at least 1, got \"0\""},
        {"record --simulated --frames 3 --seconds 2 --out a.h5",
         "--frames: give either --frames N or --seconds T"},
        {"record --simulated --seconds -1 --out a.h5", "--seconds: expected a time above 0"},
        {"record --simulated --frames 3", "--out: needed by record"},
        {"record --simulated --frames 3 --out a.h5 --csv d", "--name: --csv DIR and --name NAME go together"},
        {"record --simulated --frames 3 --out a.h5 --range 150",
         "--range: expected 150nA, 100nA, 10nA or 1nA"},
        {"record --simulated --frames 3 --out a.h5 --chip C", "--chip: expected A or B"},
        {"record --serial S --scene dark --frames 3 --out a.h5", "--scene: only with --simulated"},
        {"record --simulated --scene dusk --frames 3 --out a.h5", "--scene: expected dark, scene or light"},
        {"record --simulated --frames 3 --out a.h5 --dac VGL", "--dac: not an option of record"},
        {"reference --simulated", "reference: expected dark or bright"},
        {"reference grey --simulated", "reference: expected dark or bright"},
        {"sweep --simulated --dac VBIAS --from 0 --to 1 --step 0.5 --frames 2 --out s.h5",
         "--dac: no DAC channel \"VBIAS\""},
        {"sweep --simulated --dac Vclk_L --from 0 --to 1 --step 0.5 --frames 2 --out s.h5",
         "--dac: no DAC channel \"Vclk_L\""}, // a developer window label, not a channel
        {"reference dark --simulated --overwrite", "--overwrite: not an option of reference"},
        {"sweep --simulated --dac VGL --from 0 --to 1 --step 0 --frames 2 --out s.h5",
         "--step: expected a step other than 0"},
        {"sweep --simulated --dac VGL --from 0 --to 30 --step 1 --frames 2 --out s.h5",
         "--to: outside -20 to 20 V"},
        {"sweep --simulated --dac VGL --from 0,5 --to 1 --step 1 --frames 2 --out s.h5",
         "--from: expected a number"},
        {"sweep --simulated --dac VGL --from 0 --step 1 --frames 2 --out s.h5", "--to: needed by sweep"},
        // Absurd numbers: a limit beyond a timer's reach, a step that makes no voltage countable, more
        // frames than a count holds, CSV frames beyond what memory is meant to hold.
        {"record --simulated --seconds 3000000 --out a.h5",
         "--seconds: expected a time above 0 and at most 604800 (a week), got \"3000000\""},
        {"record --simulated --seconds 1e18 --out a.h5",
         "--seconds: expected a time above 0 and at most 604800"},
        {"sweep --simulated --dac VGL --from 0 --to 1 --step 1e-300 --frames 2 --out s.h5",
         "--step: more than 10000 steps"},
        {"sweep --simulated --dac VGL --from -20 --to 20 --step 0.01 --frames 1000000 --out s.h5",
         "--frames: more than 2147483647 frames in all"},
        {"record --simulated --seconds 5 --out a.h5 --csv d --name n",
         "--csv: needs --frames N of at most 1000"},
        {"record --simulated --frames 1001 --out a.h5 --csv d --name n",
         "--csv: needs --frames N of at most 1000"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions(words(c.arguments));
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.arguments;
        EXPECT_TRUE(std::get<UsageError>(parsed).message.startsWith(QString::fromUtf8(c.message)))
            << c.arguments << " → " << std::get<UsageError>(parsed).message.toStdString();
    }
}

TEST(AcquireOptions, ReadsEachCommand) {
    const auto record = std::get<AcquireOptions>(parseOptions(
        words("record --serial QS1 --range 10nA --chip B --frames 25 --out a.h5 --csv d --name n --quiet")));
    EXPECT_EQ(record.command, Command::Record);
    EXPECT_EQ(record.serial, "QS1");
    EXPECT_EQ(record.range, 3);
    EXPECT_EQ(record.chip, ChipType::TypeB);
    EXPECT_EQ(record.frames, 25);
    EXPECT_EQ(record.csvDirectory, "d");
    EXPECT_TRUE(record.quiet);
    const auto reference =
        std::get<AcquireOptions>(parseOptions(words("reference bright --simulated --scene light")));
    EXPECT_EQ(reference.reference, Reference::FullOn);
    EXPECT_EQ(reference.scene, Scene::Light);
    EXPECT_EQ(sweepVoltages(0, 1, 0.1).size(), 11u);
    EXPECT_EQ(sweepVoltages(2, 1, 0.4), (std::vector<double>{2, 1.6, 1.2}));
    const auto help = parseOptions(words("--help"));
    ASSERT_TRUE(std::holds_alternative<HelpText>(help));
    for (const char* code : {"0 ", "2 ", "3 ", "4 ", "5 ", "130 "})
        EXPECT_TRUE(std::get<HelpText>(help).text.contains(QStringLiteral("\n  ") + code)) << code;
}

// On a narrow terminal each redraw of the bar fits one line, so it lands on itself.
TEST(AcquireProgress, TheBarFitsANarrowTerminal) {
    for (const unsigned short columns : {40, 24, 80}) {
        int controller = -1, terminal = -1;
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, &size), 0);
        std::FILE* stream = fdopen(terminal, "w");
        ASSERT_NE(stream, nullptr);
        {
            Progress progress(1000, 0, false, stream);
            for (int done : {0, 7, 999})
                progress.update(done);
        }
        std::fclose(stream);
        QByteArray shown;
        char chunk[4096];
        for (ssize_t n; (n = ::read(controller, chunk, sizeof chunk)) > 0;)
            shown.append(chunk, static_cast<int>(n));
        ::close(controller);
        const QList<QByteArray> redraws = shown.split('\r');
        EXPECT_EQ(redraws.size(), 4) << shown.toStdString();
        for (QByteArray redraw : redraws.mid(1)) {
            redraw.replace("\033[K", "");
            EXPECT_LT(QString::fromUtf8(redraw).size(), columns) << columns << ": " << redraw.toStdString();
            EXPECT_TRUE(redraw.contains(" frames")) << redraw.toStdString();
        }
        EXPECT_EQ(redraws.last().startsWith('['), columns >= 80) << "the bar where there is room for it";
    }
}

// The commands run in this process on a fresh simulated board, in a fresh working directory.
class AcquireRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        backend = sim::installSimulatedBackend();
        board().setUnlimitedPace(true);
    }
    void TearDown() override {
        driver::installBackend(nullptr);
        QDir::setCurrent(previousDir);
    }

    sim::SimulatedBoard& board() const { return *backend->board(); }
    QString file(const QString& name) const { return dir.filePath(name); }

    int run(const QString& arguments) {
        const auto parsed = parseOptions(arguments.split(u' ', Qt::SkipEmptyParts));
        if (const auto* usage = std::get_if<UsageError>(&parsed)) {
            ADD_FAILURE() << usage->message.toStdString();
            return -1;
        }
        return runAcquire(std::get<AcquireOptions>(parsed));
    }

    QTemporaryDir dir;
    QString previousDir;
    std::shared_ptr<sim::SimulatedBackend> backend;
};

TEST_F(AcquireRun, RecordsTheFramesIntoHdf5AndTheStationsCsvFiles) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("csv"));
    ASSERT_EQ(
        run("record --simulated --range 10nA --chip B --frames 3 --out rec.h5 --csv csv --name run --quiet"),
        Done);

    const QJsonObject read =
        readWithPython({"hdf5-csv", file("rec.h5"), file("csv/run_3_Frames_raw data.csv")});
    EXPECT_EQ(read["sequence"].toArray(), (QJsonArray{0, 1, 2}));
    EXPECT_TRUE(read["rawEqualsCsv"].toBool());
    EXPECT_TRUE(read["currentFromRaw"].toBool());
    const QJsonObject attrs = read["attrs"].toObject();
    EXPECT_EQ(attrs["frameCount"], 3);
    EXPECT_EQ(attrs["framesRequested"], 3);
    EXPECT_EQ(attrs["boardSerial"], QString::fromLatin1(sim::defaultSerial));
    EXPECT_EQ(attrs["currentRange"], "10nA");
    EXPECT_EQ(attrs["rangeFactor"], 4);
    EXPECT_EQ(attrs["int0Time"], 400);
    EXPECT_EQ(attrs["chipType"], "Type B");
    EXPECT_EQ(attrs["mode"], "GOA");
    EXPECT_TRUE(QFileInfo::exists(file("csv/run_3_Frames.csv")));
    EXPECT_EQ(board().int0Ticks(), 400u * 40u); // the range reached the board
}

// The board is converted with what it holds from the first frame: without --range the fresh board's
// 150nA (166 µs), as with it; the same scene reads the same current at 100nA.
TEST_F(AcquireRun, TheSameSceneReadsTheSameCurrentWithAndWithoutARange) {
    board().setNoiseFree(true);
    const struct {
        const char* range;
        int int0Time;
        double tolerance;
    } runs[] = {{"", 166, 0.0}, {"--range 150nA", 166, 0.005}, {"--range 100nA", 250, 0.01}};
    std::optional<double> fresh;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.range);
        ASSERT_EQ(run(QStringLiteral("record --simulated %1 --frames 1 --out r.h5 --quiet").arg(r.range)),
                  Done);
        const QJsonObject read = readWithPython({"hdf5", file("r.h5")});
        QFile::remove(file("r.h5"));
        EXPECT_EQ(read["attrs"]["int0Time"], r.int0Time);
        // The board's frame period as a person writes its rate: 10^7 / 1111111 ticks is 9 frames/s.
        EXPECT_EQ(read["attrs"]["frameRate"].toDouble(), r.int0Time == 166 ? 9.0 : 7.0);
        EXPECT_TRUE(read["currentFromRaw"].toBool());
        const double mean = read["currentMean"].toDouble();
        if (!fresh)
            fresh = mean;
        EXPECT_NEAR(mean, *fresh, r.tolerance * *fresh);
    }
}

// A lost board ends the run with 4, its file valid with the frames it got.
TEST_F(AcquireRun, ALostBoardEndsWithFourAndAValidFile) {
    QTimer unplug;
    QObject::connect(&unplug, &QTimer::timeout, [this] {
        if (board().framesSynthesised() >= 3)
            board().unplug();
    });
    unplug.start(1);
    EXPECT_EQ(run("record --simulated --frames 100000 --out lost.h5 --quiet"), BoardLost);
    const QJsonObject read = readWithPython({"hdf5", file("lost.h5")});
    const int frames = read["attrs"]["frameCount"].toInt();
    EXPECT_GE(frames, 1);
    EXPECT_EQ(read["datasets"]["raw"]["shape"].toArray().first().toInt(), frames);
}

TEST_F(AcquireRun, TakesADarkReferenceIntoTheCalibrationFiles) {
    board().setLightSource(sim::LightSource::Dark);
    ASSERT_EQ(run("reference dark --simulated --quiet"), Done);
    for (const char* name : {"Calibration/OFF_calibration.csv", "Calibration/OFF_Current_calibration.csv",
                             "Calibration/OFF_noise.csv"})
        EXPECT_GT(QFileInfo(file(name)).size(), 65536) << name;
    EXPECT_FALSE(QFileInfo::exists(file("Calibration/ON_calibration.csv")));
    EXPECT_FALSE(QFileInfo::exists(file("Calibration/pixel_health.json"))) << "one reference: no pair";
    // Its settings stamp, as the station writes it, names the board it was taken on.
    const auto stamps = readReferenceStamps(file("Calibration/references.json"));
    ASSERT_TRUE(stamps.has_value());
    ASSERT_EQ(stamps->size(), 1u);
    EXPECT_EQ(stamps->at(Reference::FullOff).boardSerial, QString::fromStdString(board().serial()));
}

// A bright reference taken in a later run pairs with the dark one's files: the pixel health of the pair,
// as the station finds it once it has both, with the simulated board's defects.
TEST_F(AcquireRun, TheSecondReferenceOfAPairWritesThePixelHealth) {
    board().setLightSource(sim::LightSource::Dark);
    ASSERT_EQ(run("reference dark --simulated --quiet"), Done);
    board().setLightSource(sim::LightSource::FullLight);
    ASSERT_EQ(run("reference bright --simulated --quiet"), Done);
    EXPECT_TRUE(QFileInfo::exists(file("Calibration/pixel_health.png")));
    QFile json(file("Calibration/pixel_health.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject health = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(health["counts"]["dead"].toInt() + health["counts"]["line"].toInt() > 0, true)
        << "the simulated board's dead pixels and gate line";
}

// Under full light the collected photocurrent follows the TFT bias as the simulated board models it:
// none at −10 V, and above the dark level in proportion to the efficiency 1 + V / 10 V, so 0 V reads
// twice the current of −5 V (the board's 150nA range holds both).
TEST_F(AcquireRun, ASweepsMeansFollowTheBias) {
    board().setLightSource(sim::LightSource::FullLight);
    // The channel named as the station's panel names it.
    ASSERT_EQ(
        run("sweep --simulated --dac Vbias1 --from -10 --to 0 --step 5 --frames 2 --out sweep.h5 --quiet"),
        Done);
    const QJsonObject read = readWithPython({"sweep", file("sweep.h5")});
    EXPECT_EQ(read["channel"], "TFT_Vbias");
    // The swept channel held no one voltage: no attribute claims one; the other fifteen are there.
    const QJsonArray dac = read["dacAttributes"].toArray();
    EXPECT_EQ(dac.size(), 15);
    EXPECT_FALSE(dac.contains("dac_TFT_Vbias"));
    EXPECT_EQ(read["voltage"].toArray(), (QJsonArray{-10, -5, 0}));
    EXPECT_EQ(read["units"].toArray(), (QJsonArray{"V", "nA", "nA"}));
    EXPECT_EQ(read["shapes"].toArray().first().toArray(), (QJsonArray{3, 256, 256}));
    EXPECT_EQ(read["frameCount"], 6);
    EXPECT_TRUE(read["statisticsOfFrames"].toBool());
    const QJsonArray mean = read["pictureMean"].toArray();
    const double dark = mean[0].toDouble();
    EXPECT_GT(mean[1].toDouble(), dark);
    EXPECT_NEAR((mean[2].toDouble() - dark) / (mean[1].toDouble() - dark), 1.0 / 0.5, 0.01);

    // NeXus viewers open the sweep as its steps' mean pictures against the voltage.
    const QJsonObject nexus = readWithPython({"nexus", file("sweep.h5")});
    const QJsonObject plot = nexus["plot"].toObject();
    EXPECT_EQ(plot["path"], "/entry/sweep");
    EXPECT_EQ(plot["signalIs"], "sweep/mean");
    EXPECT_EQ(plot["shape"].toArray(), (QJsonArray{3, 256, 256}));
    EXPECT_EQ(plot["units"], "nA");
    EXPECT_EQ(plot["interpretation"], "image");
    EXPECT_EQ(plot["axes"].toArray(), (QJsonArray{"voltage", QJsonValue(), QJsonValue()}));
    EXPECT_EQ(plot["axisValues"].toArray().first().toArray(), (QJsonArray{-10, -5, 0}));
    EXPECT_EQ(nexus["entry"]["title"], "sweep");
    EXPECT_EQ(nexus["classes"]["entry/sweep"], "NXdata");
}

// A disk that fills up during a sweep ends it at the first frame the file refuses: the board is not
// stepped on for hours, the summary says how far the file got, and the exit says the output failed.
TEST_F(AcquireRun, ASweepStopsAtTheFirstFrameTheDiskRefuses) {
    ::testing::internal::CaptureStderr();
    int code = 0;
    {
        const quorin::testing::FileSizeLimit disk(3 << 20); // a few frames of 512 KiB
        code = run("sweep --simulated --dac TFT_Vbias --from -4 --to 4 --step 1 --frames 4 --out s.h5");
    }
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(code, OutputFailed);
    int voltagePackets = 0;
    for (const sim::HostWrite& write : board().writeLog())
        voltagePackets += write.bytes.size() == 39 && write.bytes[3] == 0xA1;
    EXPECT_LT(voltagePackets, 9) << "the sweep stepped on after the file failed";
    EXPECT_TRUE(said.contains(QRegularExpression("\\b[01] of 9 steps of 4 frames into s\\.h5")))
        << said.toStdString();
    EXPECT_TRUE(said.contains("Cannot write s.h5: ")) << said.toStdString();
    const QJsonObject read = readWithPython({"hdf5", file("s.h5")});
    EXPECT_GE(read["attrs"]["frameCount"].toInt(), 1) << "the frames before stay readable";
}

// A reference that cannot be written whole leaves the earlier one, files and stamp, as it was.
TEST_F(AcquireRun, AReferenceOnAFullDiskLeavesTheEarlierOne) {
    board().setLightSource(sim::LightSource::Dark);
    ASSERT_EQ(run("reference dark --simulated --quiet"), Done);
    const QStringList files{"Calibration/OFF_calibration.csv", "Calibration/OFF_Current_calibration.csv",
                            "Calibration/references.json"};
    std::map<QString, QByteArray> before;
    for (const QString& name : files) {
        QFile earlier(file(name));
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        before[name] = earlier.readAll();
    }
    int code = 0;
    {
        const quorin::testing::FileSizeLimit disk(100000); // less than a mean file
        code = run("reference dark --simulated --quiet");
    }
    EXPECT_EQ(code, OutputFailed);
    for (const QString& name : files) {
        QFile kept(file(name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == before[name]) << name.toStdString();
    }
}

// --calibrated maps the picture with both mean files or none: one the references did not write whole
// ends the run before anything is recorded.
TEST_F(AcquireRun, DamagedCalibrationFilesAreRefused) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("Calibration"));
    QByteArray whole;
    for (int i = 0; i < 65536; ++i)
        whole += (i + 1) % 256 ? "5000," : "5000,\n";
    const struct {
        const char* content;
        const char* problem;
    } damaged[] = {{"5000,5000,\n", "holds 2 of 65536 values"},
                   {"4294967295,", "4294967295 is beyond the largest code 1048575"}};
    for (const auto& d : damaged) {
        for (const auto& [name, content] :
             {std::pair{"Calibration/ON_calibration.csv", QByteArray(d.content)},
              std::pair{"Calibration/OFF_calibration.csv", whole}}) {
            QFile mean(file(name));
            ASSERT_TRUE(mean.open(QIODevice::WriteOnly));
            mean.write(content);
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run("record --simulated --calibrated --frames 1 --out c.h5 --quiet"), OutputFailed);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "quorin-acquire: Cannot use Calibration/ON_calibration.csv: " + std::string(d.problem) +
                      "\n");
        EXPECT_FALSE(QFileInfo::exists(file("c.h5")));
    }
}

// The program itself: its exit codes, and SIGINT in the middle of a recording.
class AcquireProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void start(const QStringList& arguments) {
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(QUORIN_ACQUIRE_PROGRAM), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    int finish() {
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // An open-ended recording into `name`, under way once a few frames are in the file (a frame is
    // 512 KiB of raw codes and currents); returns the file's path.
    QString recordAFewFrames(const QString& name = QStringLiteral("run.h5"), const QStringList& more = {}) {
        start(QStringList{"record", "--simulated", "--seconds", "600", "--out", name, "--quiet"} + more);
        const QString path = dir.filePath(name);
        for (int i = 0; i < 60000 && QFileInfo(path).size() < 3 * 512 * 1024; i += 10)
            QTest::qWait(10);
        EXPECT_GE(QFileInfo(path).size(), 3 * 512 * 1024);
        return path;
    }

    QTemporaryDir dir;
    QProcess process;
};

TEST_F(AcquireProgram, ExitsWithTheDocumentedCodes) {
    struct Case {
        const char* arguments;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"list --simulated", Done, ""},
        {"record --simulated --frames 2 --out a.h5 --turbo", BadUsage,
         "quorin-acquire: Unknown option 'turbo'."},
        {"record --simulated --serial QS9 --frames 2 --out a.h5", NoBoard,
         "quorin-acquire: No board with serial QS9"},
        {"record --simulated --frames 2 --out missing/a.h5", OutputFailed,
         "quorin-acquire: Cannot write missing/a.h5"},
        {"record --simulated --frames 2 --out a.h5 --preset none.json", BadUsage,
         "quorin-acquire: --preset none.json: "},
        {"record --simulated --frames 2 --out earlier.h5", BadUsage,
         "quorin-acquire: --out: earlier.h5 exists (--overwrite replaces it)"},
        {"record --simulated --frames 2 --out a.h5 --csv . --name earlier", BadUsage,
         "quorin-acquire: --csv: ./earlier_2_Frames.csv exists (--overwrite replaces it)"},
        {"sweep --simulated --dac VGL --from 0 --to 0 --step 1 --frames 1 --out earlier.h5", BadUsage,
         "quorin-acquire: --out: earlier.h5 exists (--overwrite replaces it)"},
        // With --overwrite, and --quiet: nothing at all on standard error (no "ok" of the station's).
        {"record --simulated --frames 2 --out earlier.h5 --overwrite --quiet", Done, ""},
        {"reference dark --simulated --quiet", Done, ""},
        // Names the system refuses are refused with its reason, never with an abort.
        {"record --simulated --frames 2 --out loop/a.h5", OutputFailed,
         "quorin-acquire: Cannot write loop/a.h5: "},
        {"sweep --simulated --dac VGL --from 0 --to 1 --step 1 --frames 1 --out loop/s.h5", OutputFailed,
         "quorin-acquire: Cannot write loop/s.h5: "},
    };
    for (const char* earlier : {"earlier.h5", "earlier_2_Frames.csv"}) {
        QFile file(dir.filePath(earlier));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    ASSERT_TRUE(QFile::link("loop", dir.filePath("loop"))); // a link to itself
    for (const Case& c : cases) {
        start(words(c.arguments));
        EXPECT_EQ(finish(), c.code) << c.arguments;
        const QByteArray said = process.readAllStandardError();
        EXPECT_TRUE(*c.says ? said.startsWith(c.says) : said.isEmpty())
            << c.arguments << ": " << said.toStdString();
    }
    EXPECT_GT(QFileInfo(dir.filePath("earlier.h5")).size(), 1000) << "replaced with --overwrite";
    // Without a board, list says so on standard error and lists nothing.
    start(words("list"));
    EXPECT_EQ(finish(), Done);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(process.readAllStandardError(), "quorin-acquire: No board attached\n");
    const QString tooLong = QString(300, u'n') + QStringLiteral(".h5");
    for (const char* command : {"record --simulated --frames 2 --out", "sweep --simulated --dac VGL --from 0 "
                                                                       "--to 1 --step 1 --frames 1 --out"}) {
        start(words(command) << tooLong);
        EXPECT_EQ(finish(), OutputFailed) << command;
        EXPECT_EQ(process.readAllStandardError(), "quorin-acquire: Cannot write " + tooLong.toUtf8() + ": " +
                                                      qt_error_string(ENAMETOOLONG).toUtf8() + "\n")
            << command;
    }
    const QString longest = QString(252, u'n') + QStringLiteral(".h5"); // 255 bytes: a name the system takes
    start(words("record --simulated --frames 2 --quiet --out") << longest);
    EXPECT_EQ(finish(), Done) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(longest)).size() > 0);
    start(words("list --simulated"));
    finish();
    EXPECT_EQ(process.readAllStandardOutput(),
              QByteArray(sim::defaultSerial) + "\tQuorin board (simulated)\n");
}

TEST_F(AcquireProgram, SigintClosesTheFileValidWithTheFramesSoFar) {
    const QString path = recordAFewFrames();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    EXPECT_EQ(finish(), Interrupted);

    const QJsonObject read = readWithPython({"hdf5", path});
    const int frames = read["attrs"]["frameCount"].toInt();
    EXPECT_GE(frames, 2);
    EXPECT_EQ(read["attrs"]["framesRequested"], 0);
    EXPECT_EQ(read["datasets"]["raw"]["shape"].toArray().first().toInt(), frames);
    EXPECT_TRUE(read["currentFromRaw"].toBool());
    const QJsonObject nexus = readWithPython({"nexus", path});
    expectFramesPlot(nexus, frames);
    EXPECT_EQ(nexus["entry"]["title"], "run") << "the name of --out";
}

// A program killed mid-way leaves a file that opens for reading while written, with the same
// structure: viewers show the frames up to its last flush.
TEST_F(AcquireProgram, AKilledRecordingOpensAsPicturesOfItsFramesSoFar) {
    const QString path = recordAFewFrames();
    process.kill();
    EXPECT_EQ(finish(), -1) << "killed";

    const QJsonObject nexus = readWithPython({"nexus", path, "--swmr"});
    const int frames = static_cast<int>(nexus["frameTime"].toArray().size());
    EXPECT_GE(frames, 1);
    expectFramesPlot(nexus, frames);
    EXPECT_EQ(nexus["entry"]["title"], "run");
    EXPECT_TRUE(nexus["entry"].toObject().contains("end_time"));
}

// One writer per output: a second run on the file being written is refused untouched (exit 5), with or
// without --overwrite, and the first run's file is whole. A run killed outright leaves nothing locked:
// the next run writes the file.
TEST_F(AcquireProgram, ASecondRunOnTheSameOutputIsRefusedAndAKilledOneLocksNothing) {
    const QString path = recordAFewFrames("same.h5");
    for (const QStringList& overwrite : {QStringList{}, QStringList{"--overwrite"}}) {
        QProcess second;
        second.setWorkingDirectory(dir.path());
        second.start(QStringLiteral(QUORIN_ACQUIRE_PROGRAM),
                     QStringList{"record", "--simulated", "--frames", "5", "--out", "same.h5", "--quiet"} +
                         overwrite);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), OutputFailed) << overwrite.join(' ').toStdString();
        EXPECT_EQ(second.readAllStandardError(),
                  "quorin-acquire: same.h5 is being written by another program\n");
    }

    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    EXPECT_EQ(finish(), Interrupted);
    const QJsonObject first = readWithPython({"hdf5", path});
    const int frames = first["attrs"]["frameCount"].toInt();
    EXPECT_GE(frames, 3);
    const QJsonArray sequence = first["sequence"].toArray();
    ASSERT_EQ(sequence.size(), frames);
    for (int i = 1; i < frames; ++i)
        EXPECT_EQ(sequence[i].toInt(), sequence[0].toInt() + i) << "a frame missing, or another run's";
    EXPECT_TRUE(first["currentFromRaw"].toBool());

    QFile::remove(path);
    recordAFewFrames("same.h5");
    process.kill(); // SIGKILL
    ASSERT_TRUE(process.waitForFinished());
    start({"record", "--simulated", "--frames", "2", "--out", "same.h5", "--overwrite", "--quiet"});
    EXPECT_EQ(finish(), Done) << process.readAllStandardError().toStdString();
    EXPECT_EQ(readWithPython({"hdf5", path})["attrs"].toObject()["frameCount"], 2);
}

} // namespace
} // namespace quorin::acquire
