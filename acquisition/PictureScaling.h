// The enlargement of the oriented picture to the presentation image: the same pixels as
// QImage::scaled(…, Qt::SmoothTransformation) gives for it, without converting and walking the image
// pixel by pixel as Qt's general path does.
#pragma once

#include <QImage>

#include <opencv2/core/mat.hpp>

namespace quorin {

// `picture`: CV_8UC1 (shown as grey) or CV_8UC4 (B, G, R and 255 per pixel, as Qt's RGB32 holds
// them), enlarged to side × side (at least its own size) as a Format_RGB32 image. Every channel is
// interpolated between its two nearest source pixels in each direction, in 8-bit fixed point, as Qt
// does it.
QImage smoothEnlarged(const cv::Mat& picture, int side);

// The same through QImage::scaled: the reference the fast path matches pixel for pixel.
QImage smoothEnlargedReference(const cv::Mat& picture, int side);

} // namespace quorin
