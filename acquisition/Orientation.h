// The oriented frame: the fixed vertical flip, the operator's rotation about (128, 128) and mirror;
// and the presentation image built from it.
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

// Flip upside down, rotate with cv::warpAffine about (128, 128) (bilinear, constant border 0),
// mirror left to right: the library calls written plainly, the reference for orientFrame.
void orientFrameReference(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented);

// The same result byte for byte. With the centre at (128, 128) every quarter turn is an exact pixel
// permutation shifted by one pixel, leaving one black row or column (two at 180°): a transpose
// and a flip, then a shifted copy. Other angles fall back to the reference. `scratch` is working
// storage kept by the caller; neither matrix is reallocated once it has the frame's shape.
void orientFrame(const cv::Mat& grey, Orientation orientation, cv::Mat& oriented, cv::Mat& scratch);

// The permutation orientFrame applies to a 256 × 256 frame, pixel by pixel (quarter turns only): where a
// pixel of the grey frame lands in the oriented frame, and which grey pixel an oriented pixel shows. The two
// are inverse to each other; a position outside 0 … 255 is not in the frame (the shifted centre pushes one
// row or column out and leaves a black one on the other side).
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
