// One board, for every front end (the station's windows, quorin-acquire, the Python module): it opens
// the board, gives it settings, brings it back after a loss, captures from it, and is the one answer
// to what the board holds. Nothing about a board lives anywhere else, so two sessions (two boards, or a
// station and a script) run side by side in one process.
//
// Used from one thread, the front end's; the capture's loop runs on its own thread and takes what it
// needs when it starts. No setting reaches the board while its capture runs.
#pragma once

#include "acquisition/Quorin_VideoThread.h"
#include "device/BoardOpening.h"
#include "device/BoardRestore.h"
#include "device/ParameterBlock.h"
#include "device/ftd2xx.h"
#include "session/BoardState.h"
#include "session/Preset.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

namespace quorin {

// What became of a setting.
enum class Applied {
    Done,
    NotOpen,        // no board is open
    CaptureRunning, // the capture owns the link
    Failed,         // the driver refused a write: the board is unreachable
};

class BoardSession {
public:
    BoardSession();
    ~BoardSession(); // stops the capture (within its bound), drains its exports, closes the board
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // Opens the board of this serial number with the handshake, then reads its parameter block within
    // the read-back's bound: what it holds is known from the first frame. A board that does not send
    // it is open all the same, and converts with the station's assumption (integrationTimeKnown()).
    // Opening another board than the last forgets what was known of that one. A board already open is
    // closed first. `console` gets the opening's diagnostic lines.
    Opening open(const std::string& serial, const ConsoleLines& console = {});
    // A handle opened elsewhere (a test's scripted board): taken as open, nothing read from it.
    void adopt(FT_HANDLE handle, const std::string& serial);
    // Stops the capture (within its bound) and closes the handle. What the board was given is kept:
    // it is what the board is given again when it comes back.
    void close();
    // The board was lost: reopens it by its serial number, gives it again what it was given, in that
    // order, and reads its parameter block back (device/BoardRestore.h). Nothing is open unless it is
    // back.
    Restoration restore();

    bool isOpen() const { return open_; }
    FT_HANDLE handle() const { return open_ ? handle_ : nullptr; }
    // The board opened last (also the one a lost board is waited for); empty before any.
    const std::string& serial() const { return serial_; }
    // The status of the session's last driver call.
    FT_STATUS lastStatus() const { return status_; }

    // Settings: sent, applied, and once taken part of what the board holds. Each refuses while no board
    // is open or the capture runs, and stops at the first packet the driver refuses.
    Applied apply(std::span<const std::uint8_t> packet);
    Applied applyRange(int range); // the ADC, SCAN and GOA packets of a current range (1 … 4)
    Applied applyChip(ChipType chip);
    Applied applyPreset(const BoardPreset& preset);
    // One DAC channel (slot order) at a new voltage, the others as the board holds them.
    Applied setDacVoltage(std::size_t slot, double volts);
    // The board's parameter block; once complete, it is what the board holds.
    ReadBack readBack();

    // What the board holds.
    const BoardState& state() const { return state_; }
    Conversion conversion() const { return state_.conversion(); }

    // The capture of this board: the one answer to whether one runs.
    Quorin_VideoThread& capture() { return *capture_; }
    const Quorin_VideoThread& capture() const { return *capture_; }
    bool captureRunning() const { return capture_->captureState() != CaptureState::Idle; }
    // Starts the capture with what the board holds; false while no board is open.
    bool startCapture();
    // The stop protocol, then the apply command the board expects after a capture. False when the loop
    // did not end within `bound`.
    bool stopCapture(std::chrono::milliseconds bound = bounds::acquisitionStopBound);

private:
    void learnFromBoard();

    FT_HANDLE handle_ = nullptr;
    bool open_ = false;
    std::string serial_;
    FT_STATUS status_ = FT_OK;
    BoardState state_;
    std::unique_ptr<Quorin_VideoThread> capture_;
};

// Why a board of the driver's list could not be opened, in the operator's words.
struct OpenRefusal {
    enum Kind {
        NotListed,  // "No board attached", "No board with serial <S>"
        CannotOpen, // "Cannot open the board <S>"
        NoReply,    // "No reply from the board"
    };
    Kind kind;
    QString message;
};
// Opens the listed board of this serial number (the first listed when empty) in a new session.
std::variant<std::unique_ptr<BoardSession>, OpenRefusal> openListedBoard(const QString& serial);

} // namespace quorin
