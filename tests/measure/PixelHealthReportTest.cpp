// The pixel health's files and pictures: the JSON report read back as written, under any locale; bad
// files refused whole; the defect map oriented as the live picture.
#include "measure/PixelHealthReport.h"
#include "acquisition/FrameFormat.h"
#include "tests/support/ScopedLocale.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorin::measure {
namespace {

// A health as the evaluation gives it: a dead pixel, a hot one, a noisy one, row 9 and column 200.
PixelHealth sampleHealth() {
    // All 65536 pixels start Good; a pixel's index is row × 256 + column, so the three isolated
    // defects below sit at rows 3, 250 and 128.
    PixelHealth health;
    health.classes.assign(frame::pixelCount, PixelClass::Good);
    health.classes[3 * 256 + 4] = PixelClass::Dead;
    health.classes[250 * 256 + 1] = PixelClass::Hot;
    health.classes[128 * 256 + 128] = PixelClass::Noisy;
    health.rows = {9};
    health.columns = {200};
    // The test expects the file's line count to come out at 511 (256 + 256 − 1, the pixel where
    // row 9 and column 200 cross counted once) and its defective count at 514 (those plus the
    // three isolated pixels), and it compares the read-back counts with the ones this health
    // holds.
    markDefectiveLines(health);
    health.response = {512345.5, 20123.25};
    health.dark = {9000, 700.5};
    health.noise = {0.0196, 0.0021};
    health.brightNoiseMedian = 0.0201;
    // The second threshold, 60234.5, is later looked for as the literal text of hotDarkAbove in
    // the written file.
    health.thresholds = {256172.75, 60234.5, 0.0392, 0.25, 0.4125};
    // The map is filled here but is expected to be absent after reading back, since the file does
    // not carry it.
    health.noiseMap.assign(frame::pixelCount, 0.02f);
    return health;
}

// Before each test a fresh temporary directory is made current and a Calibration folder is created
// in it. TearDown restores the previous current directory, so later tests are not left inside a
// directory that is removed with the fixture.
class PixelHealthFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        ASSERT_TRUE(QDir().mkdir("Calibration"));
    }
    void TearDown() override { QDir::setCurrent(previous); }
    // Writes raw bytes, unchecked, where the report is read from; the file is closed when QFile
    // goes out of scope.
    void writeJson(const QByteArray& content) {
        QFile file(pixelHealthJsonPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir dir;
    QString previous;
};

TEST_F(PixelHealthFiles, ReadBackAsWrittenUnderADecimalCommaLocale) {
    const PixelHealth health = sampleHealth();
    {
        // Only the write runs under the decimal-comma locale; the reading and the checks below run
        // after the scope has ended.
        const test::ScopedLocale comma(test::commaLocale);
        // An empty result means the files were written. {90, true} is rotation 90, mirrored; the
        // rotation comes back under "picture".
        EXPECT_TRUE(writePixelHealthFiles(health, {90, true}).isEmpty());
    }
    QFile file(pixelHealthJsonPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Checked as raw text, so a locale comma in place of the point would fail here; on failure,
    // the first 2000 bytes are printed.
    EXPECT_TRUE(bytes.contains("\"hotDarkAbove\": 60234.5")) << bytes.left(2000).toStdString();
    EXPECT_TRUE(bytes.contains("\"darkNoiseMedian\": 0.0196"));
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(json["counts"].toObject()["dead"].toInt(), 1);
    EXPECT_EQ(json["counts"].toObject()["line"].toInt(), 511);
    EXPECT_EQ(json["counts"].toObject()["defective"].toInt(), 514);
    EXPECT_EQ(json["defects"].toArray().size(), 514);
    // Column 200 reaches row 0 before the dead pixel at row 3, so in pixel order the first defect
    // is a line pixel.
    EXPECT_EQ(json["defects"].toArray().first().toObject(),
              (QJsonObject{{"row", 0}, {"column", 200}, {"class", "line"}})); // in pixel order
    EXPECT_EQ(json["picture"].toObject()["rotation"].toInt(), 90);

    std::optional<PixelHealth> read = readPixelHealth(pixelHealthJsonPath());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->classes, health.classes);
    EXPECT_EQ(read->counts, health.counts);
    EXPECT_EQ(read->rows, health.rows);
    EXPECT_EQ(read->columns, health.columns);
    EXPECT_EQ(read->thresholds, health.thresholds);
    EXPECT_EQ(read->response, health.response);
    EXPECT_EQ(read->noise, health.noise);
    EXPECT_TRUE(read->noiseMap.empty()) << "the noise map is not in the file";

    const QImage png(pixelHealthPicturePath());
    // The loaded PNG is converted to RGB32 so that it compares with the freshly drawn picture
    // whatever format the file was stored in.
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), defectPicture(health, {90, true}));
}

struct BadFile {
    const char* name;
    QByteArray content;
};

class PixelHealthBadFiles : public PixelHealthFiles, public ::testing::WithParamInterface<BadFile> {};

// Each malformed file makes the read return nothing at all, never a partly filled health.
TEST_P(PixelHealthBadFiles, AreRefusedWhole) {
    writeJson(GetParam().content);
    EXPECT_FALSE(readPixelHealth(pixelHealthJsonPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PixelHealthBadFiles,
    ::testing::Values(
        BadFile{"NotJson", "{\"rows\": ["}, BadFile{"AnArray", "[]"},
        BadFile{"NoDefectList", R"({"rows": [], "columns": []})"},
        BadFile{"RowOutOfRange", R"({"rows": [256], "columns": [], "defects": []})"},
        BadFile{"FractionalColumn", R"({"rows": [], "columns": [1.5], "defects": []})"},
        BadFile{"UnknownClass",
                R"({"rows": [], "columns": [], "defects": [{"row": 1, "column": 2, "class": "odd"}]})"},
        BadFile{"DefectWithoutColumn",
                R"({"rows": [], "columns": [], "defects": [{"row": 1, "class": "dead"}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// SetUp made only the folder, so the JSON path does not exist.
TEST_F(PixelHealthFiles, AMissingFileIsNoHealth) {
    EXPECT_FALSE(readPixelHealth(pixelHealthJsonPath()));
}

// Every board pixel's colour lands where the live picture shows that pixel.
TEST(DefectPicture, IsOrientedAsTheLivePicture) {
    const PixelHealth health = sampleHealth();
    for (const Orientation orientation :
         {Orientation{0, false}, Orientation{90, false}, Orientation{270, true}}) {
        const QImage picture = defectPicture(health, orientation);
        // The size stays 256 × 256 at every rotation.
        ASSERT_EQ(picture.size(), QSize(256, 256));
        for (const PixelPosition board :
             {PixelPosition{3, 4}, PixelPosition{250, 1}, PixelPosition{128, 128}}) {
            // These are the three isolated defects of sampleHealth; each one is moved to where
            // that orientation shows it.
            const PixelPosition shown = orientedPosition(orientation, board);
            const PixelClass kind = health.classes[static_cast<std::size_t>(board.row) * 256 + board.column];
            // QImage::pixel takes x first, so the column comes before the row.
            EXPECT_EQ(picture.pixel(shown.column, shown.row), pixelClassColours[static_cast<int>(kind)])
                << orientation.rotation << " " << board.row << "," << board.column;
        }
    }
    // A health with no classes gives a null image.
    EXPECT_TRUE(defectPicture(PixelHealth{}, {}).isNull());
    // With every noise value at 0.02, the grey level is 0.02 / (3 × 0.0196) = 0.340 of white, and
    // 0.340 × 255 ≈ 87.
    EXPECT_EQ(qGray(noisePicture(health, {}).pixel(10, 10)), 87) << "0.02 nA of white at 3 × 0.0196 nA";
}

} // namespace
} // namespace quorin::measure
