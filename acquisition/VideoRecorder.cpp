/*
 * Writes 256 × 256 colour MP4 frames through OpenCV's FFmpeg back end, converting grey frames to
 * BGR first.
 */
#include "acquisition/VideoRecorder.h"

#include "acquisition/FrameFormat.h"

#include <opencv2/imgproc.hpp>

namespace quorin {

bool VideoRecorder::open(const QString& path) {
    const cv::Size size(frame::side, frame::side);
    const std::string file = path.toStdString();
    // The first codec that opens wins: avc1, then mp4v.
    for (const char* codec : {"avc1", "mp4v"}) {
        if (writer_.open(file, cv::CAP_FFMPEG,
                         cv::VideoWriter::fourcc(codec[0], codec[1], codec[2], codec[3]), framesPerSecond,
                         size, true))
            return true;
    }
    return false;
}

void VideoRecorder::write(const cv::Mat& frame) {
    if (!writer_.isOpened())
        return;
    if (frame.channels() == 3)
        return writer_.write(frame);
    // colour_ is kept as a member, so the grey-to-BGR conversion reuses its buffer frame after
    // frame.
    cv::cvtColor(frame, colour_, cv::COLOR_GRAY2BGR);
    writer_.write(colour_);
}

} // namespace quorin
