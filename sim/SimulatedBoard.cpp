/*
 * Models one board behind a single mutex_. Host writes are logged and fed to a stream parser, and
 * each parsed command goes to onCommand. Configuration packets fill pending_, and an apply command
 * copies it to applied_. Frame and parameter requests queue timed answers, and reads take bytes
 * from that queue within the stall and chunk settings. A notifier thread, started by the first
 * event registration, signals the host's event when a delayed answer becomes readable. session_
 * grows on each open and unplug, so a handle from before an unplug gets FT_IO_ERROR.
 */
#include "sim/SimulatedBoard.h"

#include "sim/FrameSynthesiser.h"
#include "sim/HostStreamParser.h"
#include "sim/ReceiveQueue.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quorin::sim {
namespace {
using Clock = std::chrono::steady_clock;

// Reads `bytes` bytes, most significant first; the caller must supply that many.
std::uint32_t bigEndian(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

// The parser admits a packet only at its type's full length, so the 128-byte A2 payload and the
// 172-byte A3 payload hold exactly 32 and 43 words.
template <std::size_t N>
void readWords(const std::vector<std::uint8_t>& payload, std::array<std::int32_t, N>& words) {
    for (std::size_t i = 0; i < N; ++i)
        words[i] = static_cast<std::int32_t>(bigEndian(&payload[4 * i], 4));
}
} // namespace

// The synthesiser is seeded from the serial, so boards with the same serial show the same panel;
// pending_ starts equal to applied_.
SimulatedBoard::SimulatedBoard(std::string serial)
    : serial_(std::move(serial)), synthesiser_(std::make_unique<FrameSynthesiser>(serial_)),
      parser_(std::make_unique<HostStreamParser>()), receive_(std::make_unique<ReceiveQueue>()),
      applied_(BoardConfiguration::fresh()), pending_(applied_) {}

SimulatedBoard::~SimulatedBoard() {
    {
        std::lock_guard lock(mutex_);
        // quit_ is set under the lock before the notify, so the notifier cannot miss it between
        // its check and its wait.
        quit_ = true;
    }
    readinessChanged_.notify_all();
    if (notifier_.joinable())
        notifier_.join();
}

void SimulatedBoard::setLightSource(LightSource light) {
    std::lock_guard lock(mutex_);
    light_ = light;
}

LightSource SimulatedBoard::lightSource() const {
    std::lock_guard lock(mutex_);
    return light_;
}

void SimulatedBoard::unplug() {
    std::lock_guard lock(mutex_);
    dropEventLocked();
    plugged_ = false;
    open_ = false;
    // Advancing the session makes every handle opened before the unplug fail with FT_IO_ERROR.
    ++session_;
    // What was on its way in either direction, and a configuration not yet applied, go with the link.
    receive_->clear();
    parser_->reset();
    pending_ = applied_;
    // The first frame after replugging is not paced against a frame from before the unplug.
    havePacedFrame_ = false;
}

void SimulatedBoard::plugBack(Comeback comeback) {
    std::lock_guard lock(mutex_);
    if (plugged_)
        return;
    plugged_ = true;
    // Otherwise the board keeps its applied configuration; pending_ already equals it since the
    // unplug.
    if (comeback == Comeback::PowerOnDefaults)
        applied_ = pending_ = BoardConfiguration::fresh();
}

bool SimulatedBoard::isPlugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void SimulatedBoard::setStalled(bool stalled) {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
    // Lifting a stall signals at once if answers were waiting.
    signalIfReadableLocked();
}

bool SimulatedBoard::isStalled() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

void SimulatedBoard::setChunkSize(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    chunkSize_ = bytes;
}

void SimulatedBoard::injectStrayBytes(std::size_t count) {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> stray(count);
    for (std::size_t i = 0; i < count; ++i)
        stray[i] = static_cast<std::uint8_t>(0x5A ^ i);
    // Stray bytes are ready now but queue behind any answer still due, because push never lets a
    // segment overtake an earlier one.
    receive_->push(std::move(stray), Clock::now());
    signalIfReadableLocked();
}

void SimulatedBoard::setShortAnswers(std::size_t missingBytes) {
    std::lock_guard lock(mutex_);
    missingBytes_ = missingBytes;
}

void SimulatedBoard::setUnlimitedPace(bool unlimited) {
    std::lock_guard lock(mutex_);
    unlimitedPace_ = unlimited;
}

void SimulatedBoard::setParameterAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    parameterAnswerDelay_ = delay;
}

void SimulatedBoard::setNoiseFree(bool noiseFree) {
    std::lock_guard lock(mutex_);
    noiseFree_ = noiseFree;
}

void SimulatedBoard::setIgnoredPacket(std::uint8_t type) {
    std::lock_guard lock(mutex_);
    ignoredPacket_ = type;
}

std::uint8_t SimulatedBoard::ignoredPacket() const {
    std::lock_guard lock(mutex_);
    return ignoredPacket_;
}

void SimulatedBoard::setDefects(PanelDefects defects) {
    std::lock_guard lock(mutex_);
    synthesiser_->setDefects(std::move(defects));
}

PanelDefects SimulatedBoard::defects() const {
    std::lock_guard lock(mutex_);
    return synthesiser_->defects();
}

std::vector<HostWrite> SimulatedBoard::writeLog() const {
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

void SimulatedBoard::clearWriteLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::size_t SimulatedBoard::malformedCount() const {
    std::lock_guard lock(mutex_);
    return malformed_;
}

BoardConfiguration SimulatedBoard::appliedConfiguration() const {
    std::lock_guard lock(mutex_);
    return applied_;
}

std::uint8_t SimulatedBoard::mode() const {
    return appliedConfiguration().mode;
}
std::uint32_t SimulatedBoard::int0Ticks() const {
    return appliedConfiguration().int0Ticks;
}
std::uint32_t SimulatedBoard::int1Ticks() const {
    return appliedConfiguration().int1Ticks;
}
std::uint16_t SimulatedBoard::cfgReg() const {
    return appliedConfiguration().cfgReg;
}
std::array<std::uint16_t, 16> SimulatedBoard::dacCodes() const {
    return appliedConfiguration().dacCodes;
}
std::array<std::int32_t, 32> SimulatedBoard::goaWords() const {
    return appliedConfiguration().goaWords;
}
std::array<std::int32_t, 43> SimulatedBoard::scanValues() const {
    return appliedConfiguration().scanValues;
}

bool SimulatedBoard::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t SimulatedBoard::framesSynthesised() const {
    std::lock_guard lock(mutex_);
    return framesSynthesised_;
}

std::vector<std::uint32_t> SimulatedBoard::lastFrame() const {
    std::lock_guard lock(mutex_);
    return lastFrame_;
}

std::vector<std::uint32_t> SimulatedBoard::noiseFreeFrame(LightSource light) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> frame;
    // Uses the applied configuration without noise, and leaves lastFrame_ and the frame count
    // untouched.
    synthesiser_->synthesise(light, applied_, nullptr, frame);
    return frame;
}

bool SimulatedBoard::hostOpen(std::uint64_t& session) {
    std::lock_guard lock(mutex_);
    // Only one host at a time: a board that is open or unplugged refuses.
    if (!plugged_ || open_)
        return false;
    open_ = true;
    session = ++session_;
    return true;
}

FT_STATUS SimulatedBoard::hostClose(std::uint64_t session) {
    std::lock_guard lock(mutex_);
    if (FT_STATUS status = checkLocked(session); status != FT_OK)
        return status;
    dropEventLocked();
    open_ = false;
    return FT_OK;
}

FT_STATUS SimulatedBoard::hostSetEvent(std::uint64_t session, ReceiveEvent* event) {
    std::lock_guard lock(mutex_);
    if (FT_STATUS status = checkLocked(session); status != FT_OK)
        return status;
    event_ = event;
    if (event_ && !notifier_.joinable())
        notifier_ = std::thread([this] { signalWhenReady(); });
    readinessChanged_.notify_all();
    // Bytes that are already readable signal the new event at once, because the notifier waits
    // only for answers not yet ready.
    signalIfReadableLocked();
    return FT_OK;
}

void SimulatedBoard::signalIfReadableLocked() {
    if (event_ && readableLocked(Clock::now()) > 0)
        event_->signal();
}

void SimulatedBoard::dropEventLocked() {
    // Signalling before dropping wakes a host blocked on the event, so it notices the close or
    // unplug.
    if (event_)
        event_->signal();
    event_ = nullptr;
}

void SimulatedBoard::signalWhenReady() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        const std::optional<Clock::time_point> next =
            event_ ? receive_->nextReadyAfter(Clock::now()) : std::nullopt;
        if (!next) {
            readinessChanged_.wait(lock);
            continue;
        }
        // A notify can end the wait early; the loop then recomputes the next time instead of
        // signalling.
        readinessChanged_.wait_until(lock, *next);
        if (Clock::now() >= *next)
            signalIfReadableLocked();
    }
}

FT_STATUS SimulatedBoard::checkLocked(std::uint64_t session) const {
    return open_ && session == session_ ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SimulatedBoard::hostCheck(std::uint64_t session) const {
    std::lock_guard lock(mutex_);
    return checkLocked(session);
}

FT_STATUS SimulatedBoard::hostWrite(std::uint64_t session, const std::uint8_t* bytes, std::size_t length) {
    std::lock_guard lock(mutex_);
    if (FT_STATUS status = checkLocked(session); status != FT_OK)
        return status;
    if (length == 0)
        return FT_OK;
    if (!bytes)
        return FT_INVALID_PARAMETER;
    if (log_.size() == writeLogCapacity)
        log_.pop_front();
    log_.push_back({Clock::now(), {bytes, bytes + length}});
    // The parser keeps an incomplete frame or packet between writes, so a command split over two
    // writes runs on the second write.
    HostStreamParser::Result parsed = parser_->feed(bytes, length);
    malformed_ += parsed.malformed;
    for (const HostCommand& command : parsed.commands)
        onCommand(command);
    return FT_OK;
}

std::size_t SimulatedBoard::readableLocked(Clock::time_point now) const {
    if (stalled_)
        return 0;
    const std::size_t readable = receive_->readable(now);
    // A chunk size of 0 means no cap; with 4,096 bytes ready and a chunk size of 1,000, a call
    // sees 1,000.
    return chunkSize_ == 0 ? readable : std::min(readable, chunkSize_);
}

FT_STATUS SimulatedBoard::hostReadable(std::uint64_t session, DWORD& readable) {
    std::lock_guard lock(mutex_);
    readable = 0;
    if (FT_STATUS status = checkLocked(session); status != FT_OK)
        return status;
    readable = static_cast<DWORD>(
        std::min<std::size_t>(readableLocked(Clock::now()), std::numeric_limits<DWORD>::max()));
    return FT_OK;
}

FT_STATUS SimulatedBoard::hostRead(std::uint64_t session, std::uint8_t* buffer, std::size_t length,
                                   DWORD& returned) {
    std::lock_guard lock(mutex_);
    returned = 0;
    if (FT_STATUS status = checkLocked(session); status != FT_OK)
        return status;
    if (length == 0)
        return FT_OK;
    if (!buffer)
        return FT_INVALID_PARAMETER;
    const Clock::time_point now = Clock::now();
    const std::size_t n = std::min(length, readableLocked(now));
    returned = static_cast<DWORD>(receive_->take(buffer, n, now));
    return FT_OK;
}

FT_STATUS SimulatedBoard::hostPurge(std::uint64_t session, DWORD mask) {
    std::lock_guard lock(mutex_);
    if (FT_STATUS status = checkLocked(session); status != FT_OK)
        return status;
    // Only the receive side is cleared; bytes the parser holds from earlier writes stay.
    if (mask & FT_PURGE_RX)
        receive_->clear();
    return FT_OK;
}

void SimulatedBoard::answer(std::vector<std::uint8_t> bytes, Clock::time_point readyAt) {
    // Short answers lose their last missingBytes_ bytes: with 10 missing, 100 bytes become 90, and
    // an answer of 10 bytes or fewer becomes empty and is not queued.
    bytes.resize(bytes.size() - std::min(missingBytes_, bytes.size()));
    receive_->push(std::move(bytes), readyAt);
    // A ready answer signals now; a future one wakes the notifier so it can wait for that answer.
    if (readyAt <= Clock::now())
        signalIfReadableLocked();
    else
        readinessChanged_.notify_all();
}

// Runs with the board's mutex held, called from hostWrite.
void SimulatedBoard::onCommand(const HostCommand& command) {
    const Clock::time_point now = Clock::now();
    const std::vector<std::uint8_t>& payload = command.payload;
    // Any command with c1 0x01 applies. Frames and the parameter answer read only applied_, so
    // values sent since the last apply have no effect until then.
    if (command.c1 == 0x01) { // apply: everything pending takes effect together
        applied_ = pending_;
        return;
    }
    // Only packets that carry a payload can be ignored; a frame request whose c2 matches still
    // runs.
    if (!command.payload.empty() && command.c2 == ignoredPacket_)
        return; // a packet the board drops
    switch (command.c2) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03: {
        Clock::time_point readyAt = now;
        // A request for block 0 synthesises a new frame, and blocks 1 to 3 reuse it, so the four
        // quarters come from one frame. A block asked for when no frame exists yet also makes one.
        if (command.c2 == 0x00 || lastFrame_.empty()) {
            synthesiser_->synthesise(light_, applied_, noiseFree_ ? nullptr : &noiseState_, lastFrame_);
            ++framesSynthesised_;
        }
        if (command.c2 == 0x00) {
            const std::int32_t period = applied_.totalPeriod(); // ticks of 0.1 µs
            // Frames are paced one period apart: the fresh 1,111,111 ticks of 0.1 µs make 111.1
            // ms, about 9 frames/s. The first frame after an unplug, or any frame when the period
            // is not positive, is ready at once.
            if (!unlimitedPace_ && havePacedFrame_ && period > 0)
                readyAt = std::max(now, lastFrameReadyAt_ + std::chrono::nanoseconds(100LL * period));
            havePacedFrame_ = true;
            lastFrameReadyAt_ = readyAt;
        }
        std::vector<std::uint8_t> block(blockBytes);
        // c2 picks the quarter of the frame, and each sample goes out as four bytes, least
        // significant first.
        const std::uint32_t* samples = lastFrame_.data() + command.c2 * (samplesPerFrame / 4);
        for (std::size_t s = 0; s < blockBytes / 4; ++s)
            for (int b = 0; b < 4; ++b)
                block[4 * s + b] = static_cast<std::uint8_t>(samples[s] >> (8 * b));
        answer(std::move(block), readyAt);
        return;
    }
    case 0xFF: {
        const auto parameters = applied_.parameterBlock();
        // The parameter answer reflects applied_ and is delayed by the set answer delay.
        answer({parameters.begin(), parameters.end()}, now + parameterAnswerDelay_);
        return;
    }
    // Configuration packets change only pending_, so nothing they set is seen until the next
    // apply.
    case 0xA0:
        pending_.int0Ticks = bigEndian(&payload[0], 3);
        pending_.int1Ticks = bigEndian(&payload[3], 3);
        pending_.cfgReg = static_cast<std::uint16_t>(bigEndian(&payload[6], 2));
        return;
    case 0xA1:
        for (std::size_t i = 0; i < pending_.dacCodes.size(); ++i)
            pending_.dacCodes[i] = static_cast<std::uint16_t>(bigEndian(&payload[2 * i], 2));
        return;
    case 0xA2:
        readWords(payload, pending_.goaWords);
        return;
    case 0xA3:
        readWords(payload, pending_.scanValues);
        return;
    case 0xA4:
        // The byte is stored as sent; totalPeriod and parameterBlock treat any value other than
        // goaMode as scan mode.
        pending_.mode = payload[0];
        return;
    default:
        return;
    }
}

} // namespace quorin::sim
