// What the station knows of the open board beyond the packets it was given (appliedConfiguration): its
// serial number, noted when it opens and forgotten when it closes, and the current range last set on
// it. References and recordings describe the board by these. GUI thread.
#pragma once

#include <QString>

#include <optional>

namespace quorin {

void noteBoardOpened(const QString& serial);
void noteBoardClosed();
QString openBoardSerial(); // empty while no board is open

// 1 = 150 nA … 4 = 1 nA, as the range selector numbers them; kept across a close, as the board keeps it.
void noteCurrentRange(int range);
std::optional<int> currentRangeInForce(); // nothing before a range was set
void forgetCurrentRange();                // the board lost what it was set to

// "150nA", "100nA", "10nA", "1nA", as the range selector names them; empty for another number.
QString currentRangeName(int range);

} // namespace quorin
