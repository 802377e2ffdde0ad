/*
 * Arms one reference collection on the capture and reads back its outcome. The constructor makes
 * the directory and then sets the capture's flag. The capture's loop clears the flag, which
 * finished() reads, and finish() collects the write failures.
 */
#include "session/ReferenceTaking.h"

#include "acquisition/CalibrationFiles.h"

#include <QDir>
#include <QFileInfo>

namespace quorin {
namespace {

std::atomic<bool>& armedFlag(Quorin_VideoThread& capture, Reference kind) {
    // Full-ON arms isGetMax; any other kind arms isGetMin.
    return kind == Reference::FullOn ? capture.isGetMax : capture.isGetMin;
}

} // namespace

ReferenceTaking::ReferenceTaking(BoardSession& board, Reference kind) : board_(board), kind_(kind) {
    const QString directory = QFileInfo(calibrationPaths(kind).meanFile).path();
    if (!QDir().mkpath(directory)) {
        error_ = QStringLiteral("Cannot write ") + directory;
        return;
    }
    // The release store pairs with the acquire load in finished().
    armedFlag(board.capture(), kind).store(true, std::memory_order_release);
}

bool ReferenceTaking::finished() const {
    return error_.isEmpty() && !armedFlag(board_.capture(), kind_).load(std::memory_order_acquire);
}

QStringList ReferenceTaking::finish() {
    QStringList failures;
    for (const auto& unsaved : board_.capture().takeUnsavedReferences())
        failures << unsaved.error;
    return failures;
}

} // namespace quorin
