// Defective pixels of the picture filled from their good neighbours, planned once per defect mask and
// applied to every grey frame. Only the picture is corrected: raw samples, and so every data recording,
// stay as the board sent them.
#pragma once

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace quorin {

class DefectCorrection {
public:
    // `mask`: one byte a pixel in the board's pixel order, non-zero marking a defective pixel (anything
    // but 65,536 bytes marks none). A row or column whose every pixel is marked is a defective line.
    explicit DefectCorrection(std::span<const std::uint8_t> mask);

    // Replaces the defective pixels of a 256 × 256 grey frame in the board's pixel order (before it is
    // oriented): a pixel of a defective line by interpolating between the nearest good pixels of the
    // neighbouring lines on either side; any other by the median of the good pixels around it (the
    // nearest ring that has any, up to three pixels away). Sources are always good pixels, so the
    // order of the fills does not matter; a pixel without any good source is left as it is.
    void apply(cv::Mat& grey) const;

    const std::vector<std::uint8_t>& mask() const { return mask_; }
    std::size_t fills() const { return fills_.size(); } // the pixels it replaces

private:
    enum class Rule : std::uint8_t { Interpolate, Median };
    struct Fill {
        std::uint32_t pixel = 0;
        Rule rule = Rule::Median;
        std::uint32_t firstSource = 0; // into sources_
        std::uint32_t sourceCount = 0;
        std::uint16_t distanceBefore = 0; // Interpolate: the distances to its two sources
        std::uint16_t distanceAfter = 0;
    };

    void planLine(std::uint32_t pixel, int row, int column, bool alongColumn);
    void planMedian(std::uint32_t pixel, int row, int column);
    bool good(int row, int column) const;

    std::vector<std::uint8_t> mask_;
    std::vector<Fill> fills_;
    std::vector<std::uint32_t> sources_;
};

} // namespace quorin
