/*
 * Implements a board session. Open and restore go through the device layer and leave the handle,
 * serial and open flag set. Apply and its wrappers push packets and record them in the BoardState.
 * The capture starts from that state and is followed by an apply command once it stops. Every
 * setting path checks the open flag and the capture state first, so nothing is written while the
 * capture owns the link.
 */
#include "session/BoardSession.h"

#include "acquisition/ReferenceStamp.h"
#include "device/CommandFrames.h"
#include "session/RecordingDescription.h"

#include <algorithm>
#include <vector>

namespace quorin {

BoardSession::BoardSession() : capture_(std::make_unique<Quorin_VideoThread>()) {}

// Closing first stops the capture, so its exports are drained only after the loop has ended.
BoardSession::~BoardSession() {
    close();
    capture_->finishExports();
}

Opening BoardSession::open(const std::string& serial, const ConsoleLines& console) {
    close();
    const OpenedBoard opened = openBoard(serial, status_, console);
    if (opened.outcome != Opening::Opened)
        return opened.outcome;
    adopt(opened.handle, serial);
    // A failed read-back is ignored: the board stays open and only what was already known applies.
    learnFromBoard();
    return Opening::Opened;
}

void BoardSession::adopt(FT_HANDLE handle, const std::string& serial) {
    // A board reopened under the same serial keeps what it was given, so restore can give it
    // again.
    if (serial != serial_)
        state_.forget();
    serial_ = serial;
    handle_ = handle;
    open_ = true;
}

void BoardSession::learnFromBoard() {
    const ReadBack reply = readParameterBlock(handle_, status_);
    if (reply.outcome == ReadBackOutcome::Complete)
        state_.learn(reply.block);
}

void BoardSession::close() {
    if (!open_)
        return;
    stopCapture();
    FT_Close(handle_);
    open_ = false;
}

Restoration BoardSession::restore() {
    close();
    // Gives the board state_.given() again under the remembered serial; on failure the session
    // stays closed.
    Restoration back = restoreBoard(serial_, state_.given(), status_);
    if (!back.back)
        return back;
    handle_ = back.handle;
    open_ = true;
    if (back.readBack == ReadBackOutcome::Complete)
        state_.learn(back.block);
    return back;
}

Applied BoardSession::apply(std::span<const std::uint8_t> packet) {
    if (!open_)
        return Applied::NotOpen;
    if (captureRunning())
        return Applied::CaptureRunning;
    // The packet is noted only after the driver accepts it, so a refused write leaves the state as
    // it was.
    if (sendConfiguration(handle_, packet, status_) != FT_OK)
        return Applied::Failed;
    state_.note(packet);
    return Applied::Done;
}

namespace {

template <typename Packets> Applied applyEach(BoardSession& session, const Packets& packets) {
    for (const auto& packet : packets)
        if (const Applied applied = session.apply(packet); applied != Applied::Done)
            return applied;
    return Applied::Done;
}

} // namespace

Applied BoardSession::applyRange(int range) {
    return applyEach(*this, rangePackets(range));
}

Applied BoardSession::applyChip(ChipType chip) {
    return apply(modeSelectCommand(chipPreset(chip).mode));
}

Applied BoardSession::applyPreset(const BoardPreset& preset) {
    // An empty result makes the loop run zero times, so Done is returned.
    return applyEach(*this, presetPackets(preset).value_or(std::vector<Bytes>{}));
}

Applied BoardSession::setDacVoltage(std::size_t slot, double volts) {
    if (!open_)
        return Applied::NotOpen;
    // Codes that are not known are read back from the board first, which needs the capture
    // stopped; then the chosen slot is replaced and all sixteen are sent together.
    std::optional<std::array<int, 16>> codes = state_.dacCodes();
    if (!codes) {
        if (captureRunning())
            return Applied::CaptureRunning;
        if (readBack().outcome != ReadBackOutcome::Complete)
            return Applied::Failed;
        codes = state_.dacCodes();
    }
    (*codes)[slot] = voltageToCode(volts);
    return apply(voltagePacket(*codes));
}

ReadBack BoardSession::readBack() {
    // Returns a default-constructed ReadBack and leaves the state untouched.
    if (!open_ || captureRunning())
        return {};
    ReadBack reply = readParameterBlock(handle_, status_);
    if (reply.outcome == ReadBackOutcome::Complete)
        state_.learn(reply.block);
    return reply;
}

bool BoardSession::startCapture() {
    if (!open_)
        return false;
    // Nothing the board holds changes while its capture runs: a reference taken in it is stamped with this.
    const ReferenceStamp board = stampOf(describeRecording(*this, {}, 0), {});
    capture_->startAcquisition({handle_, state_.conversion(), state_.longestFramePeriod(), board});
    return true;
}

bool BoardSession::stopCapture(std::chrono::milliseconds bound) {
    if (capture_->captureState() == CaptureState::Idle)
        return true;
    const bool ended = capture_->stopAndWait(bound);
    // The apply command follows only a stop that ended in time while the board is open.
    if (ended && open_)
        sendFrame(handle_, applyCommand(), status_);
    return ended;
}

std::variant<std::unique_ptr<BoardSession>, OpenRefusal> openListedBoard(const QString& serial) {
    FT_STATUS status = FT_OK;
    const std::vector<std::string> serials = listSerials(status);
    // An empty serial picks the first listed board; with none listed it stays empty and is refused
    // as not attached.
    const std::string wanted = serial.isEmpty() && !serials.empty() ? serials.front() : serial.toStdString();
    if (std::find(serials.begin(), serials.end(), wanted) == serials.end())
        return OpenRefusal{OpenRefusal::NotListed, serial.isEmpty()
                                                       ? QStringLiteral("No board attached")
                                                       : QStringLiteral("No board with serial ") + serial};
    auto board = std::make_unique<BoardSession>();
    switch (board->open(wanted)) {
    case Opening::Opened:
        return board;
    case Opening::CannotOpen:
        return OpenRefusal{OpenRefusal::CannotOpen,
                           QStringLiteral("Cannot open the board ") + QString::fromStdString(wanted)};
    case Opening::NoReply:
        break;
    }
    return OpenRefusal{OpenRefusal::NoReply, QStringLiteral("No reply from the board")};
}

} // namespace quorin
