// A voltage sweep, for every front end: one DAC channel stepped through its voltages; at each, the
// board given the voltage with its capture stopped (as any setting is given), one frame period left to
// pass, then K frames taken. One HDF5 file holds every frame and, per step, the voltage and the pixels'
// mean and standard deviation (acquisition/SweepDatasets.h).
//
// The front end runs each step's capture as it runs any other and offers the sweep the frames it
// publishes; the sweep takes those that belong to the step.
#pragma once

#include "acquisition/Hdf5RecordingWriter.h"
#include "acquisition/SweepDatasets.h"
#include "session/BoardSession.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace quorin {

// The DAC's range: a sweep's voltages lie within ±this.
inline constexpr double sweepVoltageLimit = 20;
// The most voltages one sweep steps through.
inline constexpr std::size_t sweepStepLimit = 10000;

// The voltages of a sweep: from `from` towards `to` in steps of |step|, `to` included when a step
// lands on it (within a millionth of a step).
std::vector<double> sweepVoltages(double from, double to, double step);

class VoltageSweep {
public:
    // `slot`: the DAC channel; `out`: the HDF5 file of every frame and the summary, empty for none.
    VoltageSweep(BoardSession& board, std::size_t slot, std::vector<double> voltages, int framesPerStep,
                 QString out);

    std::size_t stepCount() const { return voltages_.size(); }
    // Every voltage has been begun, or the file takes no more frames (a full disk): the sweep ends there
    // rather than step the board on for nothing.
    bool finished() const { return next_ == voltages_.size() || fileFailed_; }

    // The next step: the capture stopped and the voltage given; with the first, the file is made, so it
    // describes the board with the sweep's first voltage (fileError() when it cannot be). The capture
    // is the front end's to start.
    Applied beginStep();
    // "Cannot write <path>: <why>" when the file could not be made; empty otherwise.
    QString fileError() const;

    // A frame the capture published (null: none). Taken, and true, when it came a whole frame period
    // after the voltage was given and the step still needs frames.
    bool offer(const CapturedFramePtr& frame);
    // The step has its frames, or the file refused one: the step ends either way.
    bool stepComplete() const { return step_.frames() == framesPerStep_ || fileFailed_; }
    // The step ends; a complete one joins the summary.
    void endStep();

    // Closes the file and adds the summary to it. The errors, empty when all was written.
    QStringList finish();
    const SweepSummary& summary() const { return summary_; }
    // After finish(): the steps done whole, in the file when there is one.
    std::size_t stepsDone() const { return stepsDone_; }

private:
    BoardSession& board_;
    const std::size_t slot_;
    const std::vector<double> voltages_;
    const int framesPerStep_;
    const QString out_;
    std::size_t next_ = 0;
    std::unique_ptr<Hdf5RecordingWriter> writer_;
    std::uint64_t earlierFrames_ = 0; // of the earlier steps' captures: the file numbers frames across them
    std::chrono::steady_clock::time_point settled_;
    PixelStatistics step_;
    SweepSummary summary_;
    bool fileFailed_ = false;
    std::size_t stepsDone_ = 0;
};

} // namespace quorin
