// The oriented frame: the fixed vertical flip, the operator's quarter turns and mirror, every pixel of
// the frame kept; and the presentation image built from it.
#pragma once

#include <QImage>

#include <opencv2/core/mat.hpp>

#include <optional>

namespace quorin {

struct Orientation {
    int rotation = 0; // degrees clockwise: 0, 90, 180 or 270
    bool mirror = false;
    bool operator==(const Orientation&) const = default;
};

// The next quarter turn clockwise: 0 → 90 → 180 → 270 → 0.
int nextRotation(int rotation);

// Flip upside down, turn clockwise by the rotation with cv::rotate, mirror left to right: the library
// calls written plainly, the reference for orientFrame.
void orientFrameReference(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented);

// The same result byte for byte: the flips and the turn folded into at most one transpose and one flip.
// `scratch` is working storage kept by the caller; neither matrix is reallocated once it has the
// frame's shape.
void orientFrame(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented, cv::Mat& scratch);

// The permutation orientFrame applies to a 256 × 256 frame, pixel by pixel: where a pixel of the grey
// frame lands in the oriented frame, and which grey pixel an oriented pixel shows. The two are inverse
// to each other, and every pixel of the frame has its place.
struct PixelPosition {
    int row = 0;
    int column = 0;
    friend bool operator==(PixelPosition, PixelPosition) = default;
};
PixelPosition orientedPosition(Orientation orientation, PixelPosition grey);
PixelPosition greyPosition(Orientation orientation, PixelPosition oriented);

inline constexpr int presentationSide = 750;

// The oriented frame as an 8-bit indexed image without colour table (Qt shows such an image as
// grey), scaled smoothly to 750 × 750: the pixels QImage::scaled gives (smoothEnlarged). A CV_8UC4
// oriented picture (the currents picture, B, G, R, 255) is enlarged alike. The image carries `orientation`,
// the one it was made with, so whoever shows or maps it later uses the picture's own (orientationOf).
QImage presentationImage(const cv::Mat& oriented, Orientation orientation = {});
// The orientation a presentation image was made with; none for another image.
std::optional<Orientation> orientationOf(const QImage& picture);

} // namespace quorin
