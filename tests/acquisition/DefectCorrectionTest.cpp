// The picture's defect correction: good pixels untouched, a defective pixel filled with the median of
// its good neighbours, a defective line from the lines beside it.
#include "acquisition/DefectCorrection.h"
#include "acquisition/FrameFormat.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <random>
#include <vector>

namespace quorin {
namespace {

constexpr int side = 256;

struct Masked {
    std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(frame::pixelCount, 0);
    void pixel(int row, int column) { mask[static_cast<std::size_t>(row) * side + column] = 1; }
    void row(int r) {
        for (int c = 0; c < side; ++c)
            pixel(r, c);
    }
    void column(int c) {
        for (int r = 0; r < side; ++r)
            pixel(r, c);
    }
};

cv::Mat randomPicture() {
    cv::Mat grey(side, side, CV_8UC1);
    cv::randu(grey, 0, 256);
    return grey;
}

TEST(DefectCorrection, LeavesEveryGoodPixelAsItWas) {
    Masked m;
    m.pixel(10, 10);
    m.pixel(0, 0);
    m.row(100);
    m.column(37);
    m.row(255);
    const DefectCorrection correction(m.mask);
    EXPECT_EQ(correction.fills(), 2u + 3 * 256 - 2);
    const cv::Mat before = randomPicture();
    cv::Mat after = before.clone();
    correction.apply(after);
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        if (m.mask[p] == 0) {
            ASSERT_EQ(after.data[p], before.data[p]) << p;
        }
    }
}

// The median of the good pixels of the 3 × 3 neighbourhood; a defective neighbour is no source.
TEST(DefectCorrection, FillsAPixelWithTheMedianOfItsGoodNeighbours) {
    Masked m;
    m.pixel(50, 50);
    m.pixel(50, 51); // its neighbour is defective too: seven good pixels remain around (50, 50)
    cv::Mat grey(side, side, CV_8UC1, cv::Scalar(0));
    const std::vector<std::pair<int, int>> around = {{49, 49}, {49, 50}, {49, 51}, {50, 49},
                                                     {51, 49}, {51, 50}, {51, 51}};
    const std::vector<int> values = {10, 200, 30, 40, 250, 60, 70}; // median 60
    for (std::size_t i = 0; i < around.size(); ++i)
        grey.at<std::uint8_t>(around[i].first, around[i].second) = static_cast<std::uint8_t>(values[i]);
    grey.at<std::uint8_t>(50, 50) = 255;
    grey.at<std::uint8_t>(50, 51) = 255;
    DefectCorrection(m.mask).apply(grey);
    EXPECT_EQ(grey.at<std::uint8_t>(50, 50), 60);

    // At a corner only three neighbours exist; an even count takes the mean of the middle two.
    Masked corner;
    corner.pixel(0, 0);
    corner.pixel(1, 1);
    cv::Mat edge(side, side, CV_8UC1, cv::Scalar(0));
    edge.at<std::uint8_t>(0, 1) = 100;
    edge.at<std::uint8_t>(1, 0) = 201;
    DefectCorrection(corner.mask).apply(edge);
    EXPECT_EQ(edge.at<std::uint8_t>(0, 0), 151); // (100 + 201) / 2, rounded
}

// A dead gate line takes the rows beside it, weighted by closeness; a data line the columns beside it.
TEST(DefectCorrection, FillsALineFromItsNeighbouringLines) {
    Masked m;
    m.row(100);
    m.row(101);
    m.column(0);
    m.pixel(99, 20); // the good pixel above row 100 in column 20 is defective itself
    cv::Mat grey(side, side, CV_8UC1);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            grey.at<std::uint8_t>(r, c) = static_cast<std::uint8_t>(r % 2 ? 90 : 30);
    grey.at<std::uint8_t>(98, 20) = 120;
    grey.at<std::uint8_t>(102, 20) = 0;
    for (int r = 0; r < side; ++r)
        grey.at<std::uint8_t>(r, 1) = 77;
    DefectCorrection(m.mask).apply(grey);

    EXPECT_EQ(grey.at<std::uint8_t>(100, 5), 70);  // 2/3 of row 99 (90) and 1/3 of row 102 (30)
    EXPECT_EQ(grey.at<std::uint8_t>(101, 5), 50);  // 1/3 of row 99 and 2/3 of row 102
    EXPECT_EQ(grey.at<std::uint8_t>(100, 20), 60); // halfway between row 98 (120) and row 102 (0)
    EXPECT_EQ(grey.at<std::uint8_t>(99, 20), 90);  // the median of its five good neighbours
    EXPECT_EQ(grey.at<std::uint8_t>(7, 0), 77);    // the edge column copies the one beside it
    // Where the rows cross the column, no good pixel lies along either: the nearest good ring.
    EXPECT_EQ(grey.at<std::uint8_t>(100, 0), 77);
}

TEST(DefectCorrection, AMaskOfAnotherSizeCorrectsNothing) {
    const DefectCorrection correction(std::vector<std::uint8_t>(100, 1));
    EXPECT_EQ(correction.fills(), 0u);
    EXPECT_TRUE(correction.mask().empty());
    cv::Mat grey = randomPicture(), before = grey.clone();
    correction.apply(grey);
    EXPECT_EQ(cv::norm(grey, before, cv::NORM_INF), 0);
}

} // namespace
} // namespace quorin
