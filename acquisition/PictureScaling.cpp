#include "acquisition/PictureScaling.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorin {
namespace {

// Where each destination pixel takes its two source pixels from and how much of the second (0 … 255),
// in Qt's 16.16 fixed point, its centres aligned: the weight is 0 at and beyond either edge.
struct Taps {
    std::vector<int> first;
    std::vector<int> weight;
};

Taps enlargingTaps(int source, int destination) {
    Taps taps{std::vector<int>(static_cast<std::size_t>(destination)),
              std::vector<int>(static_cast<std::size_t>(destination))};
    std::int64_t position = 0x8000LL * source / destination - 0x8000;
    const std::int64_t step = (static_cast<std::int64_t>(source) << 16) / destination;
    for (std::size_t i = 0; i < taps.first.size(); ++i, position += step) {
        const int whole = static_cast<int>(position >> 16);
        taps.first[i] = std::max(whole, 0);
        taps.weight[i] = whole < 0 || whole >= source - 1 ? 0 : static_cast<int>((position >> 8) & 0xff);
    }
    return taps;
}

inline std::uint8_t blend(std::uint8_t a, std::uint8_t b, std::uint16_t weight) {
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(a * (256 - weight) + b * weight) >>
                                     8); // at most 255 × 256
}

// Rows are kept padded to whole blocks of vector width.
constexpr std::size_t block = 16;

// Blends of a destination row: down in both source columns, then across; OpenCV's portable vectors
// where the build has them.
void blendRow(const std::uint8_t* upperLeft, const std::uint8_t* lowerLeft, const std::uint8_t* upperRight,
              const std::uint8_t* lowerRight, const std::uint16_t* weightAcross, std::uint16_t weightDown,
              std::size_t bytes, std::uint8_t* out) {
#if CV_SIMD128
    const cv::v_uint16x8 down = cv::v_setall_u16(weightDown);
    const cv::v_uint16x8 up = cv::v_setall_u16(static_cast<std::uint16_t>(256 - weightDown));
    const cv::v_uint16x8 whole = cv::v_setall_u16(256);
    // (a × (256 − w) + b × w) >> 8 on 16-bit lanes: at most 255 × 256, no lane overflows.
    const auto mix = [](cv::v_uint16x8 a, cv::v_uint16x8 ia, cv::v_uint16x8 b, cv::v_uint16x8 w) {
        return cv::v_shr<8>(cv::v_add_wrap(cv::v_mul_wrap(a, ia), cv::v_mul_wrap(b, w)));
    };
    for (std::size_t i = 0; i < bytes; i += block) {
        cv::v_uint16x8 ul[2], ll[2], ur[2], lr[2];
        cv::v_expand(cv::v_load(upperLeft + i), ul[0], ul[1]);
        cv::v_expand(cv::v_load(lowerLeft + i), ll[0], ll[1]);
        cv::v_expand(cv::v_load(upperRight + i), ur[0], ur[1]);
        cv::v_expand(cv::v_load(lowerRight + i), lr[0], lr[1]);
        cv::v_uint16x8 blended[2];
        for (int h = 0; h < 2; ++h) {
            const cv::v_uint16x8 across = cv::v_load(weightAcross + i + 8 * h);
            blended[h] = mix(mix(ul[h], up, ll[h], down), cv::v_sub_wrap(whole, across),
                             mix(ur[h], up, lr[h], down), across);
        }
        cv::v_store(out + i, cv::v_pack(blended[0], blended[1]));
    }
#else
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = blend(blend(upperLeft[i], lowerLeft[i], weightDown),
                       blend(upperRight[i], lowerRight[i], weightDown), weightAcross[i]);
#endif
}

void greyToRgb32(const std::uint8_t* grey, std::size_t pixels, std::uint32_t* out) {
    std::size_t i = 0;
#if CV_SIMD128
    const cv::v_uint32x4 opaque = cv::v_setall_u32(0xFF000000u);
    for (; i + block <= pixels; i += block) {
        cv::v_uint16x8 halves[2];
        cv::v_expand(cv::v_load(grey + i), halves[0], halves[1]);
        for (int h = 0; h < 2; ++h) {
            cv::v_uint32x4 quarters[2];
            cv::v_expand(halves[h], quarters[0], quarters[1]);
            for (int q = 0; q < 2; ++q) {
                const cv::v_uint32x4 v = quarters[q];
                cv::v_store(out + i + 8 * h + 4 * q, opaque | v | cv::v_shl<8>(v) | cv::v_shl<16>(v));
            }
        }
    }
#endif
    for (; i < pixels; ++i)
        out[i] = 0xFF000000u | grey[i] * 0x010101u;
}

// Qt blends each destination pixel down first (the upper and lower row, in each of the two source
// columns), then across, truncating after each step. Picking the two source columns of every
// destination pixel commutes with the blend down, so they are picked once per source row; what is
// left for each destination row is three blends over contiguous bytes.
void enlarge(const cv::Mat& picture, int side, QImage& out) {
    const int channels = picture.channels();
    const std::size_t rowBytes = static_cast<std::size_t>(side * channels);
    const std::size_t paddedBytes = (rowBytes + block - 1) / block * block;
    const Taps across = enlargingTaps(picture.cols, side);
    const Taps down = enlargingTaps(picture.rows, side);
    std::vector<std::uint16_t> weightAcross(paddedBytes);
    std::vector<int> leftByte(rowBytes), rightByte(rowBytes);
    for (std::size_t i = 0; i < rowBytes; ++i) {
        const std::size_t x = i / static_cast<std::size_t>(channels);
        const int weight = across.weight[x];
        weightAcross[i] = static_cast<std::uint16_t>(weight);
        leftByte[i] = across.first[x] * channels + static_cast<int>(i % static_cast<std::size_t>(channels));
        rightByte[i] = weight == 0 ? leftByte[i] : leftByte[i] + channels;
    }
    std::vector<std::uint8_t> left(static_cast<std::size_t>(picture.rows) * paddedBytes);
    std::vector<std::uint8_t> right(left.size());
    for (int r = 0; r < picture.rows; ++r) {
        const std::uint8_t* source = picture.ptr<std::uint8_t>(r);
        std::uint8_t* l = left.data() + static_cast<std::size_t>(r) * paddedBytes;
        std::uint8_t* g = right.data() + static_cast<std::size_t>(r) * paddedBytes;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            l[i] = source[leftByte[i]];
            g[i] = source[rightByte[i]];
        }
    }
    std::vector<std::uint8_t> line(paddedBytes);
    for (int y = 0; y < side; ++y) {
        const std::size_t upper =
            static_cast<std::size_t>(down.first[static_cast<std::size_t>(y)]) * paddedBytes;
        const auto weightDown = static_cast<std::uint16_t>(down.weight[static_cast<std::size_t>(y)]);
        const std::size_t lower = weightDown == 0 ? upper : upper + paddedBytes;
        blendRow(left.data() + upper, left.data() + lower, right.data() + upper, right.data() + lower,
                 weightAcross.data(), weightDown, paddedBytes, line.data());
        if (channels == 4) {
            std::copy_n(line.data(), rowBytes, out.scanLine(y));
        } else {
            greyToRgb32(line.data(), rowBytes, reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
        }
    }
}

} // namespace

QImage smoothEnlarged(const cv::Mat& picture, int side) {
    QImage out(side, side, QImage::Format_RGB32);
    enlarge(picture, side, out);
    return out;
}

QImage smoothEnlargedReference(const cv::Mat& picture, int side) {
    const QImage frame(picture.data, picture.cols, picture.rows, static_cast<int>(picture.step),
                       picture.channels() == 4 ? QImage::Format_RGB32 : QImage::Format_Indexed8);
    return frame.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace quorin
