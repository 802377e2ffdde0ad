/*
 * Keeps the open board's serial and its last current range in plain globals, with no locking, for
 * use from the GUI thread.
 */
#include "runstate/OpenBoard.h"

#include <array>

namespace quorin {
namespace {

QString serial;
std::optional<int> range;

} // namespace

void noteBoardOpened(const QString& openedSerial) {
    serial = openedSerial;
}

void noteBoardClosed() {
    serial.clear();
}

QString openBoardSerial() {
    return serial;
}

void noteCurrentRange(int newRange) {
    range = newRange;
}

std::optional<int> currentRangeInForce() {
    return range;
}

void forgetCurrentRange() {
    range.reset();
}

QString currentRangeName(int range) {
    static const std::array<const char*, 4> names{"150nA", "100nA", "10nA", "1nA"};
    // Range 1 maps to names[0]; 0, 5 or a negative number give an empty string.
    return range >= 1 && range <= 4 ? QString::fromLatin1(names[range - 1]) : QString();
}

} // namespace quorin
