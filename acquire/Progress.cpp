/*
 * Draws a run's progress on a stream. update() works out the rate, the fraction done and the time
 * left from the steady clock started at construction. It fits a bar into the terminal's width and
 * redraws the line in place. finish() ends that line, or prints the summary when the stream is not
 * a terminal. Nothing is drawn when quiet or off a terminal, and drawn_ tells finish() whether a
 * line needs ending.
 */
#include "acquire/Progress.h"

#include <algorithm>
#include <cmath>

#include <sys/ioctl.h>
#include <unistd.h>

namespace quorin::acquire {
namespace {
constexpr int widestBar = 30;
constexpr int narrowestBar = 5; // narrower, the bar is left out
constexpr int unknownWidth = 80;

// The terminal's width in columns.
int columnsOf(std::FILE* stream) {
    winsize size{};
    // The ioctl fails when the stream is not a terminal, and a width of 0 means the size is
    // unknown; both fall back to 80 columns.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return unknownWidth;
    return size.ws_col;
}

// "1:05" for 65 seconds.
QString minutesAndSeconds(double seconds) {
    // Rounding up means 64.2 s shows as 1:05, while a negative time left shows 0:00. For 65 s,
    // whole is 65, giving 65/60 = 1 and 65%60 = 5, padded to "05".
    const auto whole = static_cast<long long>(std::max(0.0, std::ceil(seconds)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

Progress::Progress(int frames, double seconds, bool quiet, std::FILE* stream)
    : frames_(frames), seconds_(seconds), quiet_(quiet), stream_(stream),
      terminal_(isatty(fileno(stream)) == 1) {}

void Progress::update(int done) {
    if (quiet_ || !terminal_)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = elapsed > 0 ? done / elapsed : 0;
    const double fraction =
        frames_ > 0 ? std::min(1.0, static_cast<double>(done) / frames_) : std::min(1.0, elapsed / seconds_);
    // Until a frame has arrived the rate is 0, and the time left then shows 0:00.
    const double left = frames_ > 0 ? (rate > 0 ? (frames_ - done) / rate : 0) : seconds_ - elapsed;
    const QString count =
        frames_ > 0 ? QStringLiteral("%1/%2").arg(done).arg(frames_) : QString::number(done);
    const QString figures = QStringLiteral("%1 frames  %2 frames/s  %3 left")
                                .arg(count, QString::number(rate, 'f', 1), minutesAndSeconds(left));
    // The line fits the terminal, so each redraw lands on itself: the bar takes what room is left.
    const int columns = columnsOf(stream_) - 1;
    // The 3 columns hold "[", "]" and the space. With 80 columns, 79 are usable; 40 characters of
    // figures leave 36, capped at 30. Figures of 72 characters leave 4, so no bar is drawn.
    const int barWidth = std::min(widestBar, columns - static_cast<int>(figures.size()) - 3);
    QString line = figures;
    if (barWidth >= narrowestBar) {
        // The fill is truncated, so half done on a 30-wide bar gives 15 "#" and 15 ".".
        const int filled = static_cast<int>(fraction * barWidth);
        line =
            QStringLiteral("[%1%2] ").arg(QString(filled, u'#'), QString(barWidth - filled, u'.')) + figures;
    }
    line.truncate(std::max(0, columns));
    // The carriage return goes back to column 0, and ESC[K erases whatever a longer earlier line
    // left behind.
    std::fputs((u'\r' + line + QStringLiteral("\033[K")).toUtf8().constData(), stream_);
    std::fflush(stream_);
    drawn_ = true;
}

void Progress::finish(const QString& summary) {
    if (quiet_)
        return;
    if (drawn_)
        std::fputs("\n", stream_);
    if (!terminal_)
        std::fputs((summary + u'\n').toUtf8().constData(), stream_);
    std::fflush(stream_);
}

} // namespace quorin::acquire
