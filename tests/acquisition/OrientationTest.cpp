#include "acquisition/Orientation.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

using quorin::Orientation;
using quorin::PixelPosition;

namespace {

cv::Mat randomFrame() {
    cv::Mat frame(256, 256, CV_8UC1);
    cv::randu(frame, 1, 256);
    return frame;
}

bool identical(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
}

} // namespace

// Where the frame's first pixel (row 0, column 0) and the last of its first row (row 0, column 255)
// are shown: the frame upside down, turned clockwise, then mirrored.
struct OrientationCase {
    int rotation;
    bool mirror;
    PixelPosition first;
    PixelPosition endOfFirstRow;
};

class OrientationStates : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(OrientationStates, FastPathIsTheReferenceByteForByte) {
    const OrientationCase& c = GetParam();
    const cv::Mat grey = randomFrame();
    cv::Mat expected, oriented, scratch;
    quorin::orientFrameReference(grey, {c.rotation, c.mirror}, expected);
    quorin::orientFrame(grey, {c.rotation, c.mirror}, oriented, scratch);
    EXPECT_TRUE(identical(oriented, expected));
    // Called again with the same working storage (as the loop does every frame).
    quorin::orientFrame(randomFrame(), {c.rotation, c.mirror}, oriented, scratch);
    quorin::orientFrame(grey, {c.rotation, c.mirror}, oriented, scratch);
    EXPECT_TRUE(identical(oriented, expected));
}

// An exact quarter turn: every pixel of the frame is shown once, the corners at the corners.
TEST_P(OrientationStates, EveryPixelOfTheFrameIsShownOnce) {
    const OrientationCase& c = GetParam();
    cv::Mat numbers(256, 256, CV_32SC1);
    for (int p = 0; p < 65536; ++p)
        numbers.at<int>(p / 256, p % 256) = p;
    for (const bool fast : {false, true}) {
        cv::Mat oriented, scratch;
        if (fast)
            quorin::orientFrame(numbers, {c.rotation, c.mirror}, oriented, scratch);
        else
            quorin::orientFrameReference(numbers, {c.rotation, c.mirror}, oriented);
        EXPECT_EQ(oriented.at<int>(c.first.row, c.first.column), 0) << fast;
        EXPECT_EQ(oriented.at<int>(c.endOfFirstRow.row, c.endOfFirstRow.column), 255) << fast;
        std::vector<int> shown(oriented.begin<int>(), oriented.end<int>());
        std::sort(shown.begin(), shown.end());
        std::vector<int> all(65536);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(shown, all) << fast;
        // The permutation the pixel inspector uses is the one the frame went through.
        int wrong = 0;
        for (int row = 0; row < 256; ++row)
            for (int column = 0; column < 256; ++column) {
                const PixelPosition grey = quorin::greyPosition({c.rotation, c.mirror}, {row, column});
                wrong += oriented.at<int>(row, column) != grey.row * 256 + grey.column;
                wrong +=
                    !(quorin::orientedPosition({c.rotation, c.mirror}, grey) == PixelPosition{row, column});
            }
        EXPECT_EQ(wrong, 0) << fast;
    }
}

INSTANTIATE_TEST_SUITE_P(AllEight, OrientationStates,
                         ::testing::Values(OrientationCase{0, false, {255, 0}, {255, 255}},
                                           OrientationCase{0, true, {255, 255}, {255, 0}},
                                           OrientationCase{90, false, {0, 0}, {255, 0}},
                                           OrientationCase{90, true, {0, 255}, {255, 255}},
                                           OrientationCase{180, false, {0, 255}, {0, 0}},
                                           OrientationCase{180, true, {0, 0}, {0, 255}},
                                           OrientationCase{270, false, {255, 255}, {0, 255}},
                                           OrientationCase{270, true, {255, 0}, {0, 0}}),
                         [](const auto& info) {
                             return std::to_string(info.param.rotation) +
                                    (info.param.mirror ? "_mirrored" : "");
                         });

TEST(Orientation, UnturnedFrameIsShownUpsideDown) {
    const cv::Mat grey = randomFrame();
    cv::Mat oriented, scratch;
    quorin::orientFrame(grey, {0, false}, oriented, scratch);
    EXPECT_TRUE(identical(oriented.row(255), grey.row(0)));
    EXPECT_TRUE(identical(oriented.row(0), grey.row(255)));
    // Rotation 0 is the vertical flip alone, as it always was.
    cv::Mat flipped;
    cv::flip(grey, flipped, 0);
    EXPECT_TRUE(identical(oriented, flipped));
    quorin::orientFrame(grey, {90, false}, oriented, scratch);
    // Clockwise: the frame's first row (shown last before the turn) becomes the first column.
    EXPECT_TRUE(identical(oriented.col(0).t(), grey.row(0)));
}

TEST(Orientation, PresentationImageIsGreyAt750) {
    cv::Mat oriented(256, 256, CV_8UC1, cv::Scalar(77));
    oriented.col(255).setTo(0);
    const QImage image = quorin::presentationImage(oriented);
    ASSERT_EQ(image.size(), QSize(750, 750));
    EXPECT_EQ(image.pixel(100, 300), qRgb(77, 77, 77));
    EXPECT_EQ(image.pixel(749, 300), qRgb(0, 0, 0));
}
