/*
 * Tests the calibration files: converting codes to currents, writing a reference's mean, current
 * and noise files and its stamp into a Calibration folder, and reading a mean file back with a
 * problem text when it is not whole. Each fixture test runs in its own temporary directory made
 * current, so the relative paths land there. The expected files are 256 rows of 64 groups of four
 * values, each value followed by a comma and each row by a newline, then two more newlines.
 */
#include "acquisition/CalibrationFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

namespace quorin {
namespace {

class CalibrationFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Relative paths such as "Calibration/ON_calibration.csv" resolve inside the temporary
        // directory only after it is made current, and the tests need the Calibration folder to
        // exist.
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        ASSERT_TRUE(QDir().mkdir("Calibration"));
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir_;
};

// Means chosen for their text: 5000, 4095, 4097 and a large value, repeated.
std::vector<std::uint32_t> fixtureMeans() {
    std::vector<std::uint32_t> means(frame::pixelCount);
    // The four values repeat p % 4, so each group of four in a row reads the same text.
    const std::uint32_t pattern[] = {5000, 4095, 4097, 1048575};
    for (std::size_t p = 0; p < means.size(); ++p)
        means[p] = pattern[p % 4];
    return means;
}

QByteArray expectedFile(const QByteArray& fourValues) {
    QByteArray row;
    // 64 groups of 4 values give 256 values a row, and 256 rows give the 65536 of a frame.
    for (int i = 0; i < 64; ++i)
        row += fourValues;
    row += '\n';
    return row.repeated(256) + "\n\n";
}

TEST(CurrentValue, ConvertsWithRangeAndIntegrationTime) {
    // The current is the code above 4096 scaled by the range over the time: (5000 − 4096) = 904
    // codes × 25/180 × 1000 / 1048576 ≈ 0.119739, and range 4 scales it by 4/25 to 0.0191583.
    // Codes at or below 4096 give 0.
    EXPECT_NEAR(currentValue(5000, 25, 180), 0.119739, 5e-7);
    EXPECT_NEAR(currentValue(5000, 4, 180), 0.0191583, 5e-8);
    EXPECT_EQ(currentValue(4095, 25, 180), 0.0);
    EXPECT_EQ(currentValue(0, 25, 180), 0.0);
    EXPECT_EQ(currentValue(4096, 25, 180), 0.0);
}

std::vector<float> noise() {
    return std::vector<float>(frame::pixelCount, 0.0125f);
}

ReferenceStamp stampOn(const char* serial) {
    ReferenceStamp stamp;
    stamp.boardSerial = QString::fromLatin1(serial);
    stamp.time = QStringLiteral("2025-03-01T09:30:12.345Z");
    return stamp;
}

TEST_F(CalibrationFiles, AReferenceWritesItsFilesByteForByteAndItsStamp) {
    // With conversion {4, 180}, 4095 gives 0, 4097 gives 1 code × 4/180 × 1000 / 1048576 ≈
    // 2.11928e-05 and 1048575 gives ≈ 22.1354, written to six significant digits. Writing FullOn
    // creates no OFF files.
    EXPECT_EQ(writeReferenceFiles(Reference::FullOn, fixtureMeans(), noise(), {4, 180}, stampOn("QS1")), QString());
    EXPECT_EQ(read("Calibration/ON_calibration.csv"), expectedFile("5000,4095,4097,1048575,"));
    EXPECT_EQ(read("Calibration/ON_Current_calibration.csv"),
              expectedFile("0.0191583,0,2.11928e-05,22.1354,"));
    EXPECT_FALSE(QFile::exists("Calibration/OFF_calibration.csv"));
    // The stamp file maps each reference to the stamp given when its set was written.
    const auto stamps = readReferenceStamps(referenceStampPath());
    ASSERT_TRUE(stamps);
    EXPECT_EQ(stamps->at(Reference::FullOn), stampOn("QS1"));
}

// The set of a reference is replaced whole or not at all: a file that cannot be written, or a disk
// that fills up within the last file, leaves the earlier reference's files and stamp as they were.
TEST_F(CalibrationFiles, AFailedReferenceLeavesTheEarlierOneWhole) {
    std::vector<std::uint32_t> earlier(frame::pixelCount, 7000);
    // Both references are written first, so Calibration holds three files for each plus the stamp:
    // seven in all.
    ASSERT_EQ(writeReferenceFiles(Reference::FullOff, earlier, noise(), {25, 180}, stampOn("QS1")), QString());
    ASSERT_EQ(writeReferenceFiles(Reference::FullOn, earlier, noise(), {25, 180}, stampOn("QS1")), QString());
    const QStringList files{"Calibration/OFF_calibration.csv", "Calibration/OFF_Current_calibration.csv",
                            "Calibration/OFF_noise.csv", referenceStampPath()};
    std::map<QString, QByteArray> before;
    for (const QString& file : files)
        before[file] = read(file);

    QString error;
    {
        // Room for the new mean file; the current file, longer, fills the disk.
        const testing::FileSizeLimit limit(meanFileText(fixtureMeans()).size() + 10);
        error = writeReferenceFiles(Reference::FullOff, fixtureMeans(), noise(), {25, 180}, stampOn("QS2"));
    }
    // The error names the file that failed and gives Qt's text for EFBIG, the error a write past
    // the size limit returns.
    EXPECT_EQ(error, "Cannot write Calibration/OFF_Current_calibration.csv: " + qt_error_string(EFBIG));
    for (const QString& file : files)
        EXPECT_EQ(read(file), before[file]) << file.toStdString();
    // Still seven files: whatever the failed attempt wrote on the way is gone.
    EXPECT_EQ(QDir("Calibration").entryList(QDir::Files).size(), 7) << "a temporary file is left";
}

TEST_F(CalibrationFiles, AWrittenMeanFileReadsBackAsTheCollectionsMeans) {
    std::vector<std::uint32_t> means(frame::pixelCount);
    // 4000, 4001, … 69535: all different, so a value read back at the wrong offset or in the wrong
    // order shows.
    std::iota(means.begin(), means.end(), 4000u);
    write("mean.csv", meanFileText(means));
    const MeanFile file = readMeanFile("mean.csv");
    EXPECT_EQ(file.problem, QString());
    EXPECT_EQ(file.means, means);
}

// A file the collection did not write whole is not used: the problem says why.
struct ReadCase {
    const char* name;
    QByteArray content;
    const char* problem;
};

// Like the writer, a newline follows every 256th value's comma, and two newlines end the text, so
// codes(65536) has the layout of a written mean file.
QByteArray codes(int count, const QByteArray& code = "5000") {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += code + ((i + 1) % 256 == 0 ? ",\n" : ",");
    return text + "\n\n";
}

// gtest then prints the case's name rather than the bytes of its content.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Each read case gets its own temporary directory from the CalibrationFiles fixture.
class MeanFileReading : public CalibrationFiles, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MeanFileReading, TakesOnlyAWholeFileOfCodes) {
    write("mean.csv", GetParam().content);
    const MeanFile file = readMeanFile("mean.csv");
    EXPECT_EQ(file.problem, QString::fromUtf8(GetParam().problem));
    // The means are filled only when there is no problem; with any problem they are empty.
    EXPECT_EQ(file.means.size(), file.problem.isEmpty() ? frame::pixelCount : 0u);
}

// 6554 is a tenth of 65536 rounded up; 1048575 is the largest code accepted, and any larger value
// is refused by value.
INSTANTIATE_TEST_SUITE_P(
    Files, MeanFileReading,
    ::testing::Values(ReadCase{"Whole", codes(65536), ""},
                      ReadCase{"WindowsLineEnds", codes(65536).replace("\n", "\r\n"), ""},
                      ReadCase{"CutToATenth", codes(6554), "holds 6554 of 65536 values"},
                      ReadCase{"Empty", "", "holds 0 of 65536 values"},
                      ReadCase{"TooMany", codes(65537), "holds more than 65536 values"},
                      ReadCase{"Garbage", "5000,\x01\xfe\x13,5000,", "\"\x01\xfe\x13\" is not a code"},
                      // A sign or a decimal point: a line of a current file, say.
                      ReadCase{"Decimals", "0.119739,", "\"0.119739\" is not a code"},
                      ReadCase{"Negative", "-5,", "\"-5\" is not a code"},
                      ReadCase{"AllOnes", codes(65536, "4294967295"),
                               "4294967295 is beyond the largest code 1048575"},
                      ReadCase{"LargestCode", codes(65536, "1048575"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationFiles, AMissingFileSaysSo) {
    // A missing file's problem is Qt's text for ENOENT.
    EXPECT_EQ(readMeanFile("Calibration/none.csv").problem, qt_error_string(ENOENT));
}

} // namespace
} // namespace quorin
