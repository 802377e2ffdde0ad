/*
 * Maps the board's grey picture and single pixel positions to the displayed orientation: a fixed
 * upside-down flip, then a clockwise quarter turn, then an optional mirror. The eight combinations
 * are precomputed as one optional transpose plus one flip. orientFrame applies that pair to
 * pictures, and orientedPosition and greyPosition apply it forward and backward to positions,
 * while orientFrameReference does the steps one by one. The orientation also travels inside
 * presentation images as two text keys.
 */
#include "acquisition/Orientation.h"

#include "acquisition/FrameFormat.h"
#include "acquisition/PictureScaling.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>

namespace quorin {
namespace {

// A value outside cv::flip's codes, marking a table entry that needs no flip.
enum : int { noFlip = 2 }; // beside cv::flip's codes 0 (vertical), 1 (horizontal), −1 (both)

// oriented = flip(transpose?(grey)): the fixed upside-down flip, the quarter turn and the mirror
// folded into at most one transpose and one flip.
struct QuarterTurn {
    bool transpose;
    int flipCode;
};

// Indexed by rotation / 90 × 2 + mirror.
constexpr std::array<QuarterTurn, 8> quarterTurns{{
    {false, 0},      // 0°
    {false, -1},     // 0°, mirrored
    {true, noFlip},  // 90°
    {true, 1},       // 90°, mirrored
    {false, 1},      // 180°
    {false, noFlip}, // 180°, mirrored
    {true, -1},      // 270°
    {true, 0},       // 270°, mirrored
}};

int quarterTurnsOf(int rotation) {
    // Normalises any multiple of 90 into 0..3: −90 gives −1, then (−1 + 4) % 4 = 3, so 270°; 450
    // gives 1.
    return (rotation / 90 % 4 + 4) % 4;
}

const QuarterTurn& quarterTurn(Orientation orientation) {
    // Example: 90° mirrored is index 1 × 2 + 1 = 3, a transpose followed by a horizontal flip.
    return quarterTurns[static_cast<std::size_t>(quarterTurnsOf(orientation.rotation) * 2 +
                                                 (orientation.mirror ? 1 : 0))];
}

// cv::flip's codes on one position; each is its own inverse.
PixelPosition flipped(PixelPosition p, int flipCode) {
    constexpr int last = frame::side - 1;
    switch (flipCode) {
    case 0:
        return {last - p.row, p.column};
    case 1:
        return {p.row, last - p.column};
    case -1:
        return {last - p.row, last - p.column};
    default:
        return p;
    }
}

PixelPosition transposed(PixelPosition p, bool transpose) {
    return transpose ? PixelPosition{p.column, p.row} : p;
}

} // namespace

PixelPosition orientedPosition(Orientation orientation, PixelPosition grey) {
    const QuarterTurn& turn = quarterTurn(orientation);
    return flipped(transposed(grey, turn.transpose), turn.flipCode);
}

PixelPosition greyPosition(Orientation orientation, PixelPosition oriented) {
    const QuarterTurn& turn = quarterTurn(orientation);
    // The inverse of orientedPosition: the flip and the transpose are each their own inverse, so
    // they are undone in reverse order.
    return transposed(flipped(oriented, turn.flipCode), turn.transpose);
}

void orientFrameReference(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented) {
    // Cloned so that the in-place flips and turns below never touch grey.
    oriented = grey.clone();
    cv::flip(oriented, oriented, 0);
    static constexpr std::array<int, 3> clockwise{cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                                                  cv::ROTATE_90_COUNTERCLOCKWISE};
    if (const int turns = quarterTurnsOf(orientation.rotation); turns != 0)
        cv::rotate(oriented, oriented, clockwise[static_cast<std::size_t>(turns - 1)]);
    if (orientation.mirror)
        cv::flip(oriented, oriented, 1);
}

void orientFrame(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented, cv::Mat& scratch) {
    const QuarterTurn& turn = quarterTurn(orientation);
    if (!turn.transpose) {
        if (turn.flipCode == noFlip)
            grey.copyTo(oriented);
        else
            cv::flip(grey, oriented, turn.flipCode);
    } else if (turn.flipCode == noFlip) {
        cv::transpose(grey, oriented);
    } else {
        // Both steps are needed here, so the transpose lands in scratch and the flip writes
        // oriented from it.
        cv::transpose(grey, scratch);
        cv::flip(scratch, oriented, turn.flipCode);
    }
}

int nextRotation(int rotation) {
    const int next = rotation + 90;
    // Steps clockwise by 90 and wraps, so 270 gives 0.
    return next > 359 ? 0 : next;
}

namespace {
const QString rotationKey = QStringLiteral("Quorin rotation");
const QString mirrorKey = QStringLiteral("Quorin mirror");
} // namespace

QImage presentationImage(const cv::Mat& oriented, Orientation orientation) {
    QImage picture = smoothEnlarged(oriented, presentationSide);
    picture.setText(rotationKey, QString::number(orientation.rotation));
    picture.setText(mirrorKey, orientation.mirror ? QStringLiteral("1") : QStringLiteral("0"));
    return picture;
}

std::optional<Orientation> orientationOf(const QImage& picture) {
    bool rotationOk = false;
    const int rotation = picture.text(rotationKey).toInt(&rotationOk);
    const QString mirror = picture.text(mirrorKey);
    // No orientation when the rotation text is not an integer or the mirror key is absent; any
    // mirror text other than "1" reads as not mirrored.
    if (!rotationOk || mirror.isEmpty())
        return std::nullopt;
    return Orientation{rotation, mirror == QLatin1String("1")};
}

} // namespace quorin
