// The settings stamp of the references: taken from the board's description, kept beside the
// calibration files one reference at a time, and the words for what differs now, the weightiest first.
#include "acquisition/ReferenceStamp.h"
#include "acquisition/WholeFile.h"
#include "device/AppliedConfiguration.h"
#include "device/TimingPackets.h"
#include "tests/support/ScopedLocale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace quorin {
namespace {

// The board as a session left it: opened, 10nA, GOA (Type B), 180 µs, TFT_Vbias 0.5 V, 10 frames/s.
class BoardSettings : public ::testing::Test {
protected:
    // Slot 3's 0.5 V passes through voltageToCode and back. It therefore holds the nearest value a
    // DAC code can express, not exactly 0.5.
    void SetUp() override {
        board.mode = QStringLiteral("GOA");
        for (std::size_t slot = 0; slot < dacChannels.size(); ++slot)
            board.dacVoltages.push_back(DacVoltage{QString::fromLatin1(dacChannels[slot]),
                                                   slot == 3 ? codeToVolts(voltageToCode(0.5)) : 0.0});
        board.frameRate = 10.0;
        board.boardSerial = QStringLiteral("QS2024A001");
        board.currentRange = QStringLiteral("10nA");
        board.int0Time = 180;
    }
    // Stamps the board at a fixed UTC instant, so the time field can be checked to the
    // millisecond.
    ReferenceStamp now() const {
        return stampOf(board, QDateTime(QDate(2025, 3, 1), QTime(9, 30, 12, 345), Qt::UTC));
    }

    RecordingMetadata board;
};

TEST_F(BoardSettings, TheStampIsWhatTheBoardWasGiven) {
    const ReferenceStamp stamp = now();
    EXPECT_EQ(stamp.boardSerial, "QS2024A001");
    // The time is ISO 8601 with milliseconds and a Z suffix for UTC.
    EXPECT_EQ(stamp.time, "2025-03-01T09:30:12.345Z");
    // The GOA mode is stamped as Type B.
    EXPECT_EQ(stamp.chipType, "Type B");
    EXPECT_EQ(stamp.currentRange, "10nA");
    ASSERT_TRUE(stamp.dacVolts);
    // The bias came back through a DAC code, so only nearness to 0.5 is checked.
    EXPECT_NEAR((*stamp.dacVolts)[3], 0.5, 40.0 / 65536);
    EXPECT_EQ((*stamp.dacVolts)[0], 0.0);
    EXPECT_EQ(stamp.int0Time, 180.0);
    EXPECT_EQ(stamp.frameRate, 10.0);
    // A stamp must come back unchanged after writing it to JSON and reading it again.
    EXPECT_EQ(stampFromJson(stampJson(stamp)), stamp);

    // Before anything was given: SCAN (Type A) as the board starts, the integration time the station
    // assumes, everything else unknown.
    board = {};
    const ReferenceStamp bare = now();
    EXPECT_EQ(bare.chipType, "Type A");
    EXPECT_TRUE(bare.boardSerial.isEmpty());
    EXPECT_TRUE(bare.currentRange.isEmpty());
    // Unknown voltages and frame rate are empty optionals, not zeros.
    EXPECT_FALSE(bare.dacVolts);
    EXPECT_EQ(bare.int0Time, 180.0);
    EXPECT_FALSE(bare.frameRate);
    // Even the bare stamp, with its empty fields, must round-trip through JSON.
    EXPECT_EQ(stampFromJson(stampJson(bare)), bare);
}

// One change to the stamp the references were taken at, and the text expected when that stamp is
// compared with the board now. An empty text means no difference.
struct MismatchCase {
    const char* name;
    std::function<void(ReferenceStamp&)> change; // of the stamp the references were taken at
    const char* text;
};

// Takes the case as a parameter while keeping BoardSettings' board.
class Mismatch : public BoardSettings, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(Mismatch, NamesWhatTheReferencesWereTakenAt) {
    ReferenceStamp taken = now();
    // Only the Full-OFF reference is given, stamped with the changed settings.
    GetParam().change(taken);
    EXPECT_EQ(referenceMismatch({{Reference::FullOff, taken}}, now()).text(),
              QString::fromUtf8(GetParam().text));
}

// The texts show the order. The board comes first as "on board …", then the "at" list, in which
// the chip precedes the bias, INT0 precedes the frame rate, and TFT_Vbias prints last with two
// decimals. A change of time alone counts for nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mismatch,
    ::testing::Values(MismatchCase{"Same", [](ReferenceStamp& s) { s.time = "earlier"; }, ""},
                      MismatchCase{"Range", [](ReferenceStamp& s) { s.currentRange = "150nA"; },
                                   "References were taken at 150nA"},
                      MismatchCase{"ChipAndBias",
                                   [](ReferenceStamp& s) {
                                       (*s.dacVolts)[3] = -2.5;
                                       s.chipType = "Type A";
                                   },
                                   "References were taken at Type A, TFT_Vbias -2.50 V"},
                      MismatchCase{"IntegrationRateAndBias",
                                   [](ReferenceStamp& s) {
                                       (*s.dacVolts)[3] = 1.25;
                                       // A frame rate of 9 against 10 and an int0Time of 166
                                       // against 180 each count as a difference.
                                       s.frameRate = 9;
                                       s.int0Time = 166;
                                   },
                                   "References were taken at INT0 166 µs, 9 frames/s, TFT_Vbias 1.25 V"},
                      MismatchCase{"Board", [](ReferenceStamp& s) { s.boardSerial = "QS2024A002"; },
                                   "References were taken on board QS2024A002"},
                      MismatchCase{"BoardAndRange",
                                   [](ReferenceStamp& s) {
                                       s.boardSerial = "QS2024A002";
                                       // With both board and range changed, the board is named
                                       // with "on board" and the range follows it with "at".
                                       s.currentRange = "1nA";
                                   },
                                   "References were taken on board QS2024A002 at 1nA"},
                      // A bias within half a DAC step is the same code: no difference.
                      MismatchCase{"SameCode", [](ReferenceStamp& s) { (*s.dacVolts)[3] += 0.0001; }, ""},
                      // What the stamp does not know is not held against the settings now.
                      MismatchCase{"StampKnowsLittle",
                                   [](ReferenceStamp& s) {
                                       // A cleared range and reset optionals are unknown, so
                                       // comparing them with the board now names nothing.
                                       s.currentRange.clear();
                                       s.dacVolts.reset();
                                       s.int0Time.reset();
                                       s.frameRate.reset();
                                   },
                                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both references differ in range, and only Full-ON differs in INT0. The shared range is named
// once, and the weightiest difference comes first.
TEST_F(BoardSettings, EachDifferenceOfEitherReferenceIsNamedOnce) {
    ReferenceStamp off = now(), on = now();
    off.currentRange = "150nA";
    on.currentRange = "150nA";
    on.int0Time = 250;
    const ReferenceMismatch mismatch =
        referenceMismatch({{Reference::FullOn, on}, {Reference::FullOff, off}}, now());
    EXPECT_EQ(mismatch.text(), QString::fromUtf8("References were taken at 150nA, INT0 250 µs"));
    // The status line's room: the weightiest difference, and a sign of more.
    EXPECT_EQ(mismatch.text(1), QString::fromUtf8("References were taken at 150nA, …"));
    // With room for two, both differences fit and the text is the whole one.
    EXPECT_EQ(mismatch.text(2), mismatch.text());
    ReferenceStamp unset = now();
    // Unlike an unknown range in the stamp, an unknown range on the board now does not excuse a
    // known one in the stamp, so 10nA is still named.
    board.currentRange.clear(); // no range set since the start
    EXPECT_EQ(referenceMismatch({{Reference::FullOn, unset}}, now()).text(1),
              "References were taken at 10nA");
}

// Runs each test in a fresh temporary directory made current, with a Calibration folder in it,
// because the stamp path is relative.
class StampFile : public BoardSettings {
protected:
    void SetUp() override {
        BoardSettings::SetUp();
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        ASSERT_TRUE(QDir().mkdir("Calibration"));
    }
    void TearDown() override {
        // Restores the previous directory, so later tests do not run in the temporary one, which
        // is removed with the fixture.
        QDir::setCurrent(previous);
        BoardSettings::TearDown();
    }
    QTemporaryDir dir;
    QString previous;
};

TEST_F(StampFile, EachReferenceReplacesOnlyItsOwnStampUnderAnyLocale) {
    const QString path = referenceStampPath();
    EXPECT_EQ(path, "Calibration/references.json");
    // With no file yet there are no stamps: an empty result, not an empty map.
    EXPECT_FALSE(readReferenceStamps(path));
    ReferenceStamp off = now();
    off.currentRange = "150nA";
    {
        // A locale with a decimal comma is in force while writing. The byte checks below show that
        // the numbers are still written with points.
        const test::ScopedLocale comma(test::commaLocale);
        // referenceStampsText gives the whole text with this kind's stamp in it, and
        // writeWholeFile writes it. An empty string from writeWholeFile means success.
        ASSERT_EQ(writeWholeFile(path, referenceStampsText(path, Reference::FullOff, off)), QString());
        ASSERT_EQ(writeWholeFile(path, referenceStampsText(path, Reference::FullOn, now())), QString());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("\"TFT_Vbias\": 0.49987")) << bytes.toStdString(); // 0.5 V as a DAC code
    EXPECT_TRUE(bytes.contains("\"frameRate\": 10,"));
    EXPECT_TRUE(bytes.contains("\"Full-OFF\"") && bytes.contains("\"Full-ON\""));

    const auto stamps = readReferenceStamps(path);
    ASSERT_TRUE(stamps);
    // Full-OFF keeps its 150nA through the later Full-ON write.
    EXPECT_EQ(stamps->at(Reference::FullOff), off);
    EXPECT_EQ(stamps->at(Reference::FullOn), now());
}

TEST_F(StampFile, AnUnreadableFileHasNoStampsAndGivesWayToOneStamp) {
    const QString path = referenceStampPath();
    // A truncated object and a JSON array are both unreadable, and each yields no stamps.
    for (const QByteArray& content : {QByteArray("{\"Full-ON\": "), QByteArray("[1, 2]")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_FALSE(readReferenceStamps(path)) << content.toStdString();
    }
    // Writing over an unreadable file starts afresh, so only the one new stamp is present.
    ASSERT_EQ(writeWholeFile(path, referenceStampsText(path, Reference::FullOn, now())), QString());
    const auto stamps = readReferenceStamps(path);
    ASSERT_TRUE(stamps);
    EXPECT_EQ(stamps->size(), 1u);
}

} // namespace
} // namespace quorin
