// What the station writes and shows is the same under a locale with a decimal comma as under the C
// locale: files byte for byte, read-back texts and packet traces.
#include "acquisition/CalibrationFiles.h"
#include "acquisition/DataExport.h"
#include "acquisition/WholeFile.h"
#include "controls/SettingsModel.h"
#include "device/PacketTrace.h"
#include "device/ParameterBlock.h"
#include "tests/support/ScopedLocale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <random>

namespace quorin {
namespace {

using test::commaLocale;
using test::ScopedLocale;

// Without a comma here the tests below would prove nothing.
TEST(CommaLocale, WritesNumbersWithAComma) {
    // The C library's printf family and a default-constructed QLocale are both checked, because
    // the code under test may format numbers through either.
    const ScopedLocale locale(commaLocale);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1,50");
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
}

std::vector<SavedFrame> spreadFrames() {
    // The fixed seed gives the same frames on both calls of writeEveryFile, so any byte difference
    // comes from the locale.
    std::mt19937 random(11);
    std::vector<std::uint32_t> samples(frame::pixelCount);
    std::vector<SavedFrame> frames;
    for (int f = 0; f < 2; ++f) {
        for (std::uint32_t& sample : samples)
            sample = random() % (frame::fullScale + 1);
        frames.emplace_back(
            std::span<const std::uint32_t, frame::pixelCount>(samples.data(), frame::pixelCount),
            Conversion{4, 166});
    }
    return frames;
}

// Every kind of file the station writes, into `dir`; returns their names.
QStringList writeEveryFile(const QDir& dir) {
    SettingsModel settings;
    for (int i = 0; i < SettingsModel::voltageCount; ++i)
        settings.setVoltage(i, QString::fromLatin1(SettingsModel::voltageKeys()[i].formDefault));
    // An empty error text means the write succeeded.
    EXPECT_EQ(writeWholeFile(dir.filePath("quorin_info.json"), settings.save()), QString());

    std::vector<std::uint32_t> means(frame::pixelCount);
    // The means 4000, 4001, … differ at every pixel, so each value written is different.
    std::iota(means.begin(), means.end(), 4000u);
    EXPECT_EQ(writeWholeFile(dir.filePath("mean.csv"), meanFileText(means)), QString());
    EXPECT_EQ(writeWholeFile(dir.filePath("current.csv"), currentFileText(means, {25, 180})), QString());

    const std::vector<SavedFrame> frames = spreadFrames();
    EXPECT_EQ(writeCurrentValueFile(dir.filePath("data.csv"), frames), FileWrite::Written);
    EXPECT_EQ(writeRawSampleFile(dir.filePath("raw.csv"), frames), FileWrite::Written);
    // The names are relative, so the same list finds each file in both directories.
    return {"quorin_info.json", "mean.csv", "current.csv", "data.csv", "raw.csv"};
}

QByteArray contents(const QString& path) {
    QFile file(path);
    // A failed open leaves readAll empty, which the check on the plain copy then catches.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(LocaleIndependence, FilesAreByteIdenticalUnderACommaLocale) {
    QTemporaryDir plain, comma;
    ASSERT_TRUE(plain.isValid() && comma.isValid());
    // The reference copy is written outside any ScopedLocale.
    const QStringList names = writeEveryFile(QDir(plain.path()));
    {
        const ScopedLocale locale(commaLocale);
        // The names are already known, so the return is ignored. The closing brace restores the
        // locale before the files are read.
        writeEveryFile(QDir(comma.path()));
    }
    for (const QString& name : names) {
        const QByteArray expected = contents(QDir(plain.path()).filePath(name));
        // Without this check, two empty files would pass as identical.
        EXPECT_FALSE(expected.isEmpty()) << name.toStdString();
        EXPECT_TRUE(contents(QDir(comma.path()).filePath(name)) == expected) << name.toStdString();
    }
}

// The read-back's voltages go back into the DAC fields, which are read in the C locale.
TEST(LocaleIndependence, ReadBackAndTracesAreTheSameUnderACommaLocale) {
    ParameterBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(37 * i + 11);
    // This is set after the fill, so the loop does not overwrite it.
    block[0] = 1; // GOA mode
    // The fields left at zero and the fixed fields keep the trace text identical between both
    // calls.
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 1;
    time.tm_mday = 2;
    time.tm_hour = 3;
    // The lambda captures by reference, so the second call reads the same block and time under the
    // comma locale.
    auto texts = [&] {
        std::vector<std::string> all;
        for (const ParameterRow& row : decodeParameterBlock(block))
            all.push_back(row.label + row.value);
        all.push_back(byteDumpTrace(block, time));
        all.push_back(cfgRegTrace({0x01, 0xBF}));
        all.push_back(scanChecksumTrace(174));
        all.push_back(hexRepresentationTrace(block));
        return all;
    };
    const std::vector<std::string> expected = texts();
    // The test stops here if the fifth decoded row is not GOA_DC2.
    ASSERT_EQ(expected[4], "GOA_DC2:" + decodeParameterBlock(block)[4].value);
    // A point in the C-locale text means a switch to a comma would show up as a difference.
    EXPECT_NE(expected[4].find('.'), std::string::npos) << expected[4];
    // The locale stays switched to the end of the test.
    const ScopedLocale locale(commaLocale);
    EXPECT_EQ(texts(), expected);
}

} // namespace
} // namespace quorin
