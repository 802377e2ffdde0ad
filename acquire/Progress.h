// What a run tells on standard error: a progress bar redrawn in place when standard error is a
// terminal (frames, frames per second, time left), one summary line when it is not, nothing with
// --quiet.
#pragma once

#include <QString>

#include <chrono>
#include <cstdio>

namespace quorin::acquire {

class Progress {
public:
    // `frames`: the frames the run will take, or 0 when `seconds` bounds it instead.
    Progress(int frames, double seconds, bool quiet, std::FILE* stream = stderr);

    // `done` frames so far.
    void update(int done);
    // Ends the bar and, when standard error is not a terminal, writes the summary line.
    void finish(const QString& summary);

private:
    const int frames_;
    const double seconds_;
    const bool quiet_;
    std::FILE* const stream_;
    const bool terminal_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool drawn_ = false;
};

} // namespace quorin::acquire
