/*
 * Backs the old run-state singleton: each accessor finds the station board's capture afresh
 * through stationBoard() and reads or writes it, so the values follow whichever session is set;
 * only the shared variable lives in the manager itself.
 */
#include "runstate/RunningDataManager.h"

#include "runstate/ProcessState.h"
#include "session/BoardSession.h"

namespace {

// Looked up on every call, so a session set or cleared later is picked up; null makes every view
// fall back to its start value.
Quorin_VideoThread* capture() {
    quorin::BoardSession* board = stationBoard();
    return board ? &board->capture() : nullptr;
}

} // namespace

RunningDataManager* RunningDataManager::instance() {
    static RunningDataManager manager;
    return &manager;
}

void RunningDataManager::setSharedVariable(int value) {
    // Only the low byte is kept, and the signal fires only on a change: 0x1FF stores 0xFF and, if
    // 0xFF was already held, emits nothing.
    const int low = value & 0xFF;
    if (sharedVariable_.exchange(low, std::memory_order_relaxed) != low)
        emit sharedVariableChanged(low);
}

bool RunningDataManager::fullOnDone() const {
    return capture() && capture()->fullOnDone();
}

void RunningDataManager::setFullOnDone(bool v) {
    if (capture())
        capture()->setFullOnDone(v);
}

bool RunningDataManager::fullOffDone() const {
    return capture() && capture()->fullOffDone();
}

void RunningDataManager::setFullOffDone(bool v) {
    if (capture())
        capture()->setFullOffDone(v);
}

int RunningDataManager::saveProgress() const {
    return capture() ? capture()->recorder().progress() : 0;
}

void RunningDataManager::setSaveProgress(int v) {
    if (capture())
        capture()->recorder().setProgress(v);
}

QString RunningDataManager::saveName() const {
    return capture() ? capture()->recorder().saveName() : QStringLiteral("name");
}

void RunningDataManager::setSaveName(const QString& name) {
    if (capture())
        capture()->recorder().setSaveName(name);
}

int RunningDataManager::mirrorOn() const {
    return capture() && capture()->orientation().mirror ? 1 : 0;
}

void RunningDataManager::setMirrorOn(int v) {
    if (!capture())
        return;
    // The orientation is copied, changed and written back whole, so the rotation is kept.
    quorin::Orientation orientation = capture()->orientation();
    orientation.mirror = v == 1;
    capture()->setOrientation(orientation);
}

int RunningDataManager::rotationAngle() const {
    return capture() ? capture()->orientation().rotation : 0;
}

int RunningDataManager::stepRotation() {
    if (!capture())
        return 0;
    quorin::Orientation orientation = capture()->orientation();
    orientation.rotation = quorin::nextRotation(orientation.rotation);
    capture()->setOrientation(orientation);
    return orientation.rotation;
}
