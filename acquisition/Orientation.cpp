#include "acquisition/Orientation.h"

#include "acquisition/FrameFormat.h"
#include "acquisition/PictureScaling.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>

namespace quorin {
namespace {

enum : int { noFlip = 2 }; // beside cv::flip's codes 0 (vertical), 1 (horizontal), −1 (both)

// oriented(r, c) = base(r − rowShift, c − columnShift), base = flip(transpose?(grey)); pixels
// shifted in from outside are black.
struct QuarterTurn {
    bool transpose;
    int flipCode;
    int rowShift;
    int columnShift;
};

// Indexed by rotation / 90 × 2 + mirror.
constexpr std::array<QuarterTurn, 8> quarterTurns{{
    {false, 0, 0, 0},       // 0°
    {false, -1, 0, 0},      // 0°, mirrored
    {true, noFlip, 0, 1},   // 90°
    {true, 1, 0, -1},       // 90°, mirrored
    {false, 1, 1, 1},       // 180°
    {false, noFlip, 1, -1}, // 180°, mirrored
    {true, -1, 1, 0},       // 270°
    {true, 0, 1, 0},        // 270°, mirrored
}};

const QuarterTurn& quarterTurn(Orientation orientation) {
    const int turns = (orientation.rotation / 90 % 4 + 4) % 4;
    return quarterTurns[static_cast<std::size_t>(turns * 2 + (orientation.mirror ? 1 : 0))];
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

// Copies `base` into `oriented` moved by (rows, columns), black where nothing moves in.
void shiftedCopy(const cv::Mat& base, int rows, int columns, cv::Mat& oriented) {
    const int side = base.rows;
    const int height = side - std::abs(rows);
    const int width = side - std::abs(columns);
    const cv::Rect from(std::max(0, -columns), std::max(0, -rows), width, height);
    const cv::Rect to(std::max(0, columns), std::max(0, rows), width, height);
    base(from).copyTo(oriented(to));
    if (rows != 0)
        oriented.row(rows > 0 ? 0 : side - 1).setTo(0);
    if (columns != 0)
        oriented.col(columns > 0 ? 0 : side - 1).setTo(0);
}

} // namespace

PixelPosition orientedPosition(Orientation orientation, PixelPosition grey) {
    const QuarterTurn& turn = quarterTurn(orientation);
    const PixelPosition base = flipped(transposed(grey, turn.transpose), turn.flipCode);
    return {base.row + turn.rowShift, base.column + turn.columnShift};
}

PixelPosition greyPosition(Orientation orientation, PixelPosition oriented) {
    const QuarterTurn& turn = quarterTurn(orientation);
    const PixelPosition base{oriented.row - turn.rowShift, oriented.column - turn.columnShift};
    return transposed(flipped(base, turn.flipCode), turn.transpose);
}

void orientFrameReference(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented) {
    oriented = grey.clone();
    cv::flip(oriented, oriented, 0);
    const cv::Point2f centre(static_cast<float>(oriented.cols / 2), static_cast<float>(oriented.rows / 2));
    const cv::Mat rotation = cv::getRotationMatrix2D(centre, -orientation.rotation, 1.0);
    cv::warpAffine(oriented, oriented, rotation, oriented.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(0));
    if (orientation.mirror)
        cv::flip(oriented, oriented, 1);
}

void orientFrame(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented, cv::Mat& scratch) {
    const int rotation = orientation.rotation;
    if (rotation % 90 != 0 || rotation < 0 || rotation >= 360 || grey.rows != grey.cols) {
        orientFrameReference(grey, orientation, oriented);
        return;
    }
    const QuarterTurn& turn = quarterTurn(orientation);
    oriented.create(grey.size(), grey.type());
    const bool shifted = turn.rowShift != 0 || turn.columnShift != 0;
    cv::Mat base = grey;
    if (turn.transpose) {
        cv::transpose(grey, scratch);
        base = scratch;
    }
    if (turn.flipCode != noFlip) {
        cv::Mat& target = shifted ? scratch : oriented;
        cv::flip(base, target, turn.flipCode);
        base = target;
    }
    if (shifted)
        shiftedCopy(base, turn.rowShift, turn.columnShift, oriented);
    else if (base.data != oriented.data)
        base.copyTo(oriented);
}

int nextRotation(int rotation) {
    const int next = rotation + 90;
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
    if (!rotationOk || mirror.isEmpty())
        return std::nullopt;
    return Orientation{rotation, mirror == QLatin1String("1")};
}

} // namespace quorin
