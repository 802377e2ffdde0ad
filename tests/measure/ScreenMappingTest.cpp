#include "measure/ScreenMapping.h"
#include "acquisition/Orientation.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace quorin;
using namespace quorin::measure;

namespace {

constexpr Orientation allStates[] = {{0, false},   {0, true},   {90, false},  {90, true},
                                     {180, false}, {180, true}, {270, false}, {270, true}};

std::string describe(Orientation o) {
    return std::to_string(o.rotation) + "°" + (o.mirror ? ", mirrored" : "");
}

// The grey frame with every pixel's own number p + 1, oriented by the reference itself: the truth the
// mapping must agree with.
cv::Mat orientedPixelNumbers(Orientation orientation) {
    cv::Mat numbers(256, 256, CV_32FC1);
    for (int p = 0; p < 65536; ++p)
        numbers.at<float>(p / 256, p % 256) = static_cast<float>(p + 1);
    cv::Mat oriented;
    orientFrameReference(numbers, orientation, oriented);
    return oriented;
}

TEST(OrientationPositions, AreThePermutationOfTheReferenceInAllEightStates) {
    for (Orientation o : allStates) {
        const cv::Mat oriented = orientedPixelNumbers(o);
        int wrong = 0;
        for (int row = 0; row < 256; ++row)
            for (int column = 0; column < 256; ++column) {
                const int shown = static_cast<int>(oriented.at<float>(row, column));
                const PixelPosition grey = greyPosition(o, {row, column});
                wrong += shown != grey.row * 256 + grey.column + 1;
                wrong += !(orientedPosition(o, grey) == PixelPosition{row, column});
            }
        EXPECT_EQ(wrong, 0) << describe(o);
    }
}

// The mapping table on a 600-pixel picture at (0, 0): the corners and the middle. Sensor pixels are
// QPoint(column, row).
TEST(ScreenMapping, MapsScreenPixelsToTheBoardsPixelsInAllEightStates) {
    struct Case {
        Orientation orientation;
        QPoint screen;
        std::optional<QPoint> sensor;
    };
    const Case cases[] = {
        // 0°: the frame upside down, row 0 at the bottom.
        {{0, false}, {0, 0}, QPoint(0, 255)},
        {{0, false}, {599, 599}, QPoint(255, 0)},
        {{0, false}, {300, 300}, QPoint(128, 127)},
        {{0, true}, {0, 0}, QPoint(255, 255)},
        {{0, true}, {599, 599}, QPoint(0, 0)},
        // 90°: the first column shows sensor row 0, the last column row 255.
        {{90, false}, {0, 0}, QPoint(0, 0)},
        {{90, false}, {599, 599}, QPoint(255, 255)},
        {{90, false}, {599, 0}, QPoint(0, 255)},
        {{90, true}, {599, 0}, QPoint(0, 0)},
        {{90, true}, {0, 599}, QPoint(255, 255)},
        // 180°: the frame's last column on the left.
        {{180, false}, {0, 0}, QPoint(255, 0)},
        {{180, false}, {599, 599}, QPoint(0, 255)},
        {{180, true}, {0, 0}, QPoint(0, 0)},
        {{180, true}, {599, 300}, QPoint(255, 128)},
        // 270°: the last row shows sensor column 0.
        {{270, false}, {0, 599}, QPoint(0, 255)},
        {{270, false}, {599, 599}, QPoint(0, 0)},
        {{270, false}, {0, 0}, QPoint(255, 255)},
        {{270, true}, {599, 599}, QPoint(0, 255)},
        {{270, true}, {599, 0}, QPoint(255, 255)},
        // Beside the picture: nothing.
        {{90, false}, {600, 0}, std::nullopt},
        {{0, false}, {0, -1}, std::nullopt},
    };
    const QRect picture(0, 0, 600, 600);
    for (const Case& c : cases)
        EXPECT_EQ(sensorPixelAt(c.screen, picture, c.orientation), c.sensor)
            << describe(c.orientation) << " at " << c.screen.x() << "," << c.screen.y();
}

// The displayed pictures of the full-screen layouts, including one larger than its label (the part
// outside the label is simply never pointed at) and one offset by the label's border.
const QRect displayedPictures[] = {
    QRect(1, 0, 600, 600),     QRect(1, 0, 750, 750), QRect(1, 0, 800, 800),
    QRect(1, -70, 1020, 1020), QRect(1, 1, 880, 880),
};

// Every screen pixel maps to the sensor pixel the picture shows under its centre, and every sensor pixel
// gets ⌊side / 256⌋ to ⌈side / 256⌉ screen pixels a side.
TEST(ScreenMapping, CoversEveryDisplaySizeEvenlyWithEverySensorPixel) {
    for (const QRect& picture : displayedPictures)
        for (Orientation o : allStates) {
            const cv::Mat oriented = orientedPixelNumbers(o);
            std::vector<int> screenPixelsOf(65536); // by sensor pixel
            int wrong = 0;
            for (int y = picture.top(); y <= picture.bottom(); ++y)
                for (int x = picture.left(); x <= picture.right(); ++x) {
                    const std::optional<QPoint> sensor = sensorPixelAt({x, y}, picture, o);
                    const int row = (2 * (y - picture.top()) + 1) * 128 / picture.height();
                    const int column = (2 * (x - picture.left()) + 1) * 128 / picture.width();
                    const int shown = static_cast<int>(oriented.at<float>(row, column));
                    wrong += !sensor || shown != sensor->y() * 256 + sensor->x() + 1;
                    if (sensor)
                        ++screenPixelsOf[static_cast<std::size_t>(sensor->y() * 256 + sensor->x())];
                }
            EXPECT_EQ(wrong, 0) << describe(o) << " on " << picture.width();
            const int low = picture.width() / 256, high = (picture.width() + 255) / 256;
            for (int count : screenPixelsOf) {
                ASSERT_GE(count, low * low) << describe(o);
                ASSERT_LE(count, high * high) << describe(o);
            }
            EXPECT_FALSE(sensorPixelAt(picture.topLeft() - QPoint(1, 0), picture, o));
            EXPECT_FALSE(sensorPixelAt(picture.bottomRight() + QPoint(0, 1), picture, o));
        }
}

// The rectangle drawn for a region covers exactly the screen pixels that map into the region.
TEST(ScreenMapping, TheDrawnRegionCoversExactlyItsScreenPixels) {
    const QRect regions[] = {QRect(0, 0, 256, 256),  QRect(10, 20, 5, 7),    QRect(0, 0, 1, 1),
                             QRect(255, 100, 1, 30), QRect(40, 255, 100, 1), QRect(200, 3, 56, 80)};
    for (const QRect& picture : {QRect(0, 0, 600, 600), QRect(1, -70, 1020, 1020), QRect(5, 5, 256, 256)})
        for (Orientation o : allStates)
            for (const QRect& region : regions) {
                const QRect drawn = screenRect(region, picture, o);
                int wrong = 0;
                for (int y = picture.top(); y <= picture.bottom(); ++y)
                    for (int x = picture.left(); x <= picture.right(); ++x) {
                        const std::optional<QPoint> sensor = sensorPixelAt({x, y}, picture, o);
                        wrong += drawn.contains(x, y) != (sensor && region.contains(*sensor));
                    }
                EXPECT_EQ(wrong, 0) << describe(o) << " on " << picture.width() << ", region " << region.x()
                                    << "," << region.y() << " " << region.width() << "×" << region.height();
            }
}

TEST(ScreenMapping, TheNearestPixelOfAPointOffThePictureIsOnItsEdge) {
    const QRect picture(0, 0, 600, 600);
    EXPECT_EQ(nearestSensorPixel({-40, -40}, picture, {0, false}), QPoint(0, 255));
    EXPECT_EQ(nearestSensorPixel({900, 900}, picture, {0, false}), QPoint(255, 0));
    // Left of the picture at 90°: sensor row 0, the first column.
    EXPECT_EQ(nearestSensorPixel({-5, 0}, picture, {90, false}), QPoint(0, 0));
    EXPECT_EQ(nearestSensorPixel({300, 300}, picture, {180, true}),
              *sensorPixelAt({300, 300}, picture, {180, true}));
}

} // namespace
