/*
 * Steps one DAC slot through a list of voltages, collecting each step's frames into pixel
 * statistics and, when a path is given, into one HDF5 file. The calls go in this order: beginStep,
 * offer frames until stepComplete, endStep, repeated until finished, and then finish. next_ counts
 * the steps begun, earlierFrames_ keeps frame numbers rising across the step captures, and
 * settled_ holds back frames that arrive too soon after a voltage change.
 */
#include "session/VoltageSweep.h"

#include "device/AppliedConfiguration.h"
#include "session/RecordingDescription.h"

#include <algorithm>
#include <cmath>

namespace quorin {

std::vector<double> sweepVoltages(double from, double to, double step) {
    // Without the slack, 1 / 0.1 can come out just under 10 and floor to 9, which would drop the
    // last voltage.
    constexpr double slack = 1e-6; // of a step: 0 to 1 by 0.1 takes 11 voltages
    // The direction comes from `from` and `to`; the sign of `step` is ignored. For example, 1 to 0
    // by 0.25 gives 1, 0.75, 0.5, 0.25, 0.
    const double stride = to >= from ? std::abs(step) : -std::abs(step);
    // Bounded before it becomes a count: no step is too small for it (1e-300 made no voltage at all).
    const double steps = std::min(std::floor(std::abs(to - from) / std::abs(step) + slack), 100000.0);
    std::vector<double> voltages;
    // The cap allows at most 100001 voltages.
    for (long long i = 0; i <= static_cast<long long>(steps); ++i)
        voltages.push_back(from + static_cast<double>(i) * stride);
    return voltages;
}

VoltageSweep::VoltageSweep(BoardSession& board, std::size_t slot, std::vector<double> voltages,
                           int framesPerStep, QString out)
    : board_(board), slot_(slot), voltages_(std::move(voltages)), framesPerStep_(framesPerStep),
      out_(std::move(out)), summary_{QString::fromLatin1(dacChannels[slot]), framesPerStep, {}, {}, {}} {}

Applied VoltageSweep::beginStep() {
    board_.stopCapture();
    if (next_ > 0)
        earlierFrames_ += board_.capture().framesReceived();
    const double volts = voltages_[next_++];
    step_ = PixelStatistics();
    // When the voltage is not applied, the method returns before the file is made or settled_ is
    // set.
    if (const Applied applied = board_.setDacVoltage(slot_, volts); applied != Applied::Done)
        return applied;
    if (!writer_ && !out_.isEmpty()) {
        // The swept channel held no one voltage: /sweep/voltage says what it held at each step.
        RecordingMetadata description = describeRecording(
            board_, recordingFileTitle(out_), static_cast<std::uint64_t>(framesPerStep_) * voltages_.size());
        const QString swept = QString::fromLatin1(dacChannels[slot_]);
        // The swept channel is dropped from the description's DAC voltages.
        std::erase_if(description.dacVoltages, [&](const DacVoltage& dac) { return dac.channel == swept; });
        writer_ = std::make_unique<Hdf5RecordingWriter>(out_, std::move(description));
    }
    // A frame counts once a whole frame period has passed since the voltage was applied.
    settled_ = std::chrono::steady_clock::now() + board_.state().longestFramePeriod();
    return Applied::Done;
}

QString VoltageSweep::fileError() const {
    return writer_ ? writer_->error() : QString();
}

bool VoltageSweep::offer(const CapturedFramePtr& frame) {
    if (!frame || frame->time < settled_ || stepComplete())
        return false;
    // Renumbers a copy, so the frame shared with others keeps its own sequence number.
    auto numbered = std::make_shared<CapturedFrame>(*frame);
    numbered->sequence += earlierFrames_;
    step_.add(*numbered);
    if (writer_ && !writer_->push(std::move(numbered)))
        fileFailed_ = true;
    return true;
}

void VoltageSweep::endStep() {
    // An incomplete step, such as one cut short by a file failure, adds nothing. The summary's
    // voltages and statistics therefore stay aligned.
    if (step_.frames() != framesPerStep_)
        return;
    summary_.voltages.push_back(voltages_[next_ - 1]);
    step_.appendMean(summary_.mean);
    step_.appendStd(summary_.std);
}

QStringList VoltageSweep::finish() {
    stepsDone_ = summary_.voltages.size();
    if (!writer_)
        return {};
    const Hdf5RecordingWriter::Outcome closed = writer_->close();
    // For example, three complete steps of 10 frames in a file that holds only 25 frames give 2
    // steps done.
    stepsDone_ = std::min<std::size_t>(stepsDone_, closed.frames / static_cast<unsigned>(framesPerStep_));
    if (!closed.error.isEmpty())
        return {closed.error};
    // The summary datasets are added only after a clean close, and only when at least one step is
    // complete.
    if (!summary_.voltages.empty())
        if (const QString added = addSweepDatasets(out_, summary_); !added.isEmpty())
            return {added};
    return {};
}

} // namespace quorin
