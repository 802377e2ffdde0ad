/*
 * Stands in for the FTDI driver's function table, so the driver can be tested without hardware.
 * Each context made by newContext points back to the one live FakeFtdi, which the constructor
 * registers in a file-level pointer. A test feeds bytes with arrive or sets canned replies with
 * answer, pulls the plug with unplug, and stalls reads with hangReads. It then checks the logged
 * calls, the written bytes and the live-object counters. All shared state is guarded by mutex_,
 * and changed_ is notified on each change that a blocked read or a waiting test depends on.
 */
#include "tests/ftdi/FakeFtdi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quorin::test {
using namespace driver::ftdi;

namespace {
// The fake that newContext and freeList reach. The constructor sets it and any destructor clears
// it, so a FakeFtdi must be alive whenever those two run.
FakeFtdi* current = nullptr;
}

// Per-context state, handed to the driver as its opaque Context pointer; opened is null before
// open and again after close.
struct FakeFtdi::Context {
    FakeFtdi* fake;
    const FakeBridge* opened = nullptr;
    bool everOpened = false;
    bool interfaceA = false;
    // Used until setTimeouts stores another value.
    int readTimeoutMs = 5000;
    int latencyMs = 0; // 0: not set, a read waits for data up to its time-out
};

// A singly linked device list whose head the driver holds as its DeviceList. Entries point into
// bridges_ and are valid only while bridges_ is unchanged.
struct FakeFtdi::List {
    const FakeBridge* bridge;
    List* next;
};

FakeFtdi::FakeFtdi(std::vector<FakeBridge> bridges) : bridges_(std::move(bridges)) {
    current = this;
}

FakeFtdi::~FakeFtdi() {
    current = nullptr;
}

// The caller must hold mutex_, and every caller here does. Calls on a context that was never
// opened are not logged, so searching and reading strings before an open leave calls_ untouched.
void FakeFtdi::record(const Context* context, std::string call) {
    if (readsInFlight_ > 0)
        callDuringRead_ = true;
    if (context->everOpened)
        calls_.push_back(std::move(call));
}

const Table& FakeFtdi::table() {
    using C = FakeFtdi::Context;
    static const auto fake = [](::quorin::driver::ftdi::Context* c) { return reinterpret_cast<C*>(c); };
    // A control call: recorded, and failing once the bridge is unplugged.
    static const auto control = [](::quorin::driver::ftdi::Context* c, std::string call) {
        C* context = fake(c);
        FakeFtdi& f = *context->fake;
        std::lock_guard lock(f.mutex_);
        f.record(context, std::move(call));
        if (!context->opened)
            return usbUnavailable;
        return f.unplugged_ ? -1 : 0;
    };
    static const Table table{
        .newContext =
            [] {
                // Works only through current, so a context can only be made while a fake exists.
                std::lock_guard lock(current->mutex_);
                ++current->contextsAlive_;
                return reinterpret_cast<::quorin::driver::ftdi::Context*>(new C{current});
            },
        .freeContext =
            [](::quorin::driver::ftdi::Context* c) {
                // Nothing of the fake is touched after the unlock: a test may end at once.
                FakeFtdi& f = *fake(c)->fake;
                std::lock_guard lock(f.mutex_);
                f.record(fake(c), "free");
                --f.contextsAlive_;
                delete fake(c);
                // Waking waiters here lets waitForFreed return as soon as contextsAlive_ reaches
                // zero.
                f.changed_.notify_all();
            },
        .selectInterfaceA =
            [](::quorin::driver::ftdi::Context* c) {
                // Not locked; it only changes how a later open is logged (" A" or " any").
                fake(c)->interfaceA = true;
                return 0;
            },
        .findAll =
            [](::quorin::driver::ftdi::Context* c, DeviceList** list, int vendor, int product) {
                FakeFtdi& f = *fake(c)->fake;
                std::lock_guard lock(f.mutex_);
                *list = nullptr;
                // A failing search leaves *list null, so freeList has nothing to free.
                if (f.searchFails_)
                    return -5;
                int count = 0;
                // The caller's list pointer is the first link to fill. Each matching bridge is
                // appended in the order of bridges_, so two matching bridges give count 2 and a
                // chain of two entries.
                List** tail = reinterpret_cast<List**>(list);
                for (const FakeBridge& bridge : f.bridges_)
                    if (vendor == vendorFtdi && bridge.product == product) {
                        *tail = new List{&bridge, nullptr};
                        tail = &(*tail)->next;
                        ++count;
                    }
                // Counts a list only when it has entries, which matches freeList returning early
                // on a null list.
                f.listsAlive_ += count > 0;
                return count;
            },
        .listEntry =
            [](DeviceList* entry) {
                // The device handle is the FakeBridge itself; getStrings and openDevice cast it
                // back.
                return reinterpret_cast<UsbDevice*>(
                    const_cast<FakeBridge*>(reinterpret_cast<List*>(entry)->bridge));
            },
        .listNext =
            [](DeviceList* entry) {
                return reinterpret_cast<DeviceList*>(reinterpret_cast<List*>(entry)->next);
            },
        .freeList =
            [](DeviceList** list) {
                if (!*list)
                    return;
                std::lock_guard lock(current->mutex_);
                --current->listsAlive_;
                for (List* entry = reinterpret_cast<List*>(*list); entry;)
                    delete std::exchange(entry, entry->next);
                *list = nullptr;
            },
        .getStrings =
            [](::quorin::driver::ftdi::Context*, UsbDevice* device, char* description, int descriptionSize,
               char* serial, int serialSize) {
                const auto* bridge = reinterpret_cast<const FakeBridge*>(device);
                // A negative stringsResult fails before either buffer is written.
                if (bridge->stringsResult < 0)
                    return bridge->stringsResult;
                // snprintf truncates to the given size and always terminates the string, so a
                // short buffer gets a cut-off serial, not an overrun.
                std::snprintf(description, std::size_t(descriptionSize), "%s", bridge->description.c_str());
                std::snprintf(serial, std::size_t(serialSize), "%s", bridge->serial.c_str());
                return 0;
            },
        .openDevice =
            [](::quorin::driver::ftdi::Context* c, UsbDevice* device) {
                C* context = fake(c);
                const auto* bridge = reinterpret_cast<const FakeBridge*>(device);
                // A negative openResult fails without marking the context opened or logging
                // anything.
                if (bridge->openResult < 0)
                    return bridge->openResult;
                std::lock_guard lock(context->fake->mutex_);
                context->opened = bridge;
                context->everOpened = true;
                // everOpened is set first so that the open itself is logged, for example "open "
                // plus the serial plus " A".
                context->fake->record(context, std::string("open ") + bridge->serial +
                                                   (context->interfaceA ? " A" : " any"));
                return 0;
            },
        .closeDevice =
            [](::quorin::driver::ftdi::Context* c) {
                // The result is taken before opened is cleared. Closing an unplugged bridge
                // returns -1, and closing one already closed returns usbUnavailable, yet both are
                // logged.
                const int result = control(c, "close");
                std::lock_guard lock(fake(c)->fake->mutex_);
                fake(c)->opened = nullptr;
                return result;
            },
        .resetDevice = [](::quorin::driver::ftdi::Context* c) { return control(c, "reset"); },
        .flushInput = [](::quorin::driver::ftdi::Context* c) { return control(c, "flush in"); },
        .flushOutput = [](::quorin::driver::ftdi::Context* c) { return control(c, "flush out"); },
        .flushBoth = [](::quorin::driver::ftdi::Context* c) { return control(c, "flush both"); },
        .setBitMode =
            [](::quorin::driver::ftdi::Context* c, unsigned char mask, unsigned char mode) {
                char call[32];
                // Two hex digits each, so mask 0xff and mode 0x00 are logged as "bitmode ff 00".
                std::snprintf(call, sizeof call, "bitmode %02x %02x", mask, mode);
                return control(c, call);
            },
        .setReadChunkSize = [](::quorin::driver::ftdi::Context* c,
                               unsigned size) { return control(c, "read chunk " + std::to_string(size)); },
        .setWriteChunkSize = [](::quorin::driver::ftdi::Context* c,
                                unsigned size) { return control(c, "write chunk " + std::to_string(size)); },
        .setLatencyTimer =
            [](::quorin::driver::ftdi::Context* c, unsigned char ms) {
                const int result = control(c, "latency " + std::to_string(ms));
                std::lock_guard lock(fake(c)->fake->mutex_);
                // Stored even if control failed. Any nonzero latency turns an idle read into an
                // empty read after that many milliseconds.
                fake(c)->latencyMs = ms;
                return result;
            },
        .setFlowControl =
            [](::quorin::driver::ftdi::Context* c, int flow) {
                char call[32];
                std::snprintf(call, sizeof call, "flow %04x", flow);
                return control(c, call);
            },
        .setTimeouts =
            [](::quorin::driver::ftdi::Context* c, int readMs, int writeMs) {
                // The control result is discarded and only the read time-out is kept; the write
                // time-out is merely logged.
                control(c, "timeouts " + std::to_string(readMs) + " " + std::to_string(writeMs));
                std::lock_guard lock(fake(c)->fake->mutex_);
                fake(c)->readTimeoutMs = readMs;
            },
        .read =
            [](::quorin::driver::ftdi::Context* c, unsigned char* buffer, int size) {
                C* context = fake(c);
                FakeFtdi& f = *context->fake;
                std::unique_lock lock(f.mutex_);
                if (!context->opened)
                    return usbUnavailable;
                // Lets waitForReadInFlight see this read. Any control call made while it runs sets
                // callDuringRead_.
                ++f.readsInFlight_;
                f.changed_.notify_all();
                // Like the bridge, which sends its status bytes every latency period: an empty read then.
                const bool flushes = context->latencyMs > 0;
                // With latency 16, an idle read returns 0 after 16 ms. With latency 0 and the
                // default time-out, it returns usbTimeout after 5000 ms.
                const auto deadline =
                    std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(flushes ? context->latencyMs : context->readTimeoutMs);
                int result = flushes ? 0 : usbTimeout;
                for (;;) {
                    // Checked first, so an unplug ends even a hanging read and wins over queued
                    // data.
                    if (f.unplugged_) {
                        result = usbNoDevice;
                        break;
                    }
                    if (f.hanging_) {
                        // A hanging read waits with no deadline until hangReads(false) or unplug;
                        // if its deadline passed meanwhile, the next idle wait times out at once.
                        f.changed_.wait(lock, [&] { return !f.hanging_ || f.unplugged_; });
                        continue;
                    }
                    // One read takes from one chunk only. A 10-byte chunk read with size 4 returns
                    // 4 and leaves 6 at the front.
                    if (!f.arriving_.empty()) {
                        auto& chunk = f.arriving_.front();
                        result = std::min(size, int(chunk.size()));
                        std::memcpy(buffer, chunk.data(), std::size_t(result));
                        chunk.erase(chunk.begin(), chunk.begin() + result);
                        if (chunk.empty())
                            f.arriving_.pop_front();
                        break;
                    }
                    // Ends only on a real time-out with nothing new. Any notify or spurious wake
                    // goes round again, and the initial result (0 or usbTimeout) is returned.
                    if (f.changed_.wait_until(lock, deadline) == std::cv_status::timeout &&
                        f.arriving_.empty() && !f.unplugged_ && !f.hanging_)
                        break;
                }
                --f.readsInFlight_;
                f.changed_.notify_all();
                return result;
            },
        .write =
            [](::quorin::driver::ftdi::Context* c, const unsigned char* buffer, int size) {
                FakeFtdi& f = *fake(c)->fake;
                std::lock_guard lock(f.mutex_);
                // A failed write stores nothing and queues no reply.
                if (f.unplugged_ || f.writeResult_ < 0)
                    return f.unplugged_ ? -1 : f.writeResult_;
                f.written_.insert(f.written_.end(), buffer, buffer + size);
                // A request matches only a whole single write of exactly its bytes; every matching
                // entry queues its reply, in the order the answers were added.
                for (const auto& [request, reply] : f.answers_)
                    if (std::equal(buffer, buffer + size, request.begin(), request.end()))
                        f.arriving_.push_back(reply);
                f.changed_.notify_all();
                return size;
            },
    };
    return table;
}

// The notify comes after the unlock, waking a read waiting on changed_.
void FakeFtdi::arrive(std::vector<unsigned char> chunk) {
    {
        std::lock_guard lock(mutex_);
        arriving_.push_back(std::move(chunk));
    }
    changed_.notify_all();
}

// No notify is needed, as answers only affect later writes.
void FakeFtdi::answer(std::vector<unsigned char> request, std::vector<unsigned char> reply) {
    std::lock_guard lock(mutex_);
    answers_.emplace_back(std::move(request), std::move(reply));
}

// Nothing here clears unplugged_: reads and writes keep failing and control calls return -1.
void FakeFtdi::unplug() {
    {
        std::lock_guard lock(mutex_);
        unplugged_ = true;
    }
    changed_.notify_all();
}

// Releasing a hang wakes blocked reads so they look at the queue again.
void FakeFtdi::hangReads(bool hang) {
    {
        std::lock_guard lock(mutex_);
        hanging_ = hang;
    }
    changed_.notify_all();
}

// True once any read has started and not yet returned; false if none does so within bound.
bool FakeFtdi::waitForReadInFlight(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return readsInFlight_ > 0; });
}

// True once every context made by newContext has been freed.
bool FakeFtdi::waitForFreed(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return contextsAlive_ == 0; });
}

std::vector<std::string> FakeFtdi::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<unsigned char> FakeFtdi::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

// Counts the bytes still queued, including what remains of a partly read chunk.
std::size_t FakeFtdi::unreadBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& chunk : arriving_)
        total += chunk.size();
    return total;
}

bool FakeFtdi::callDuringRead() const {
    std::lock_guard lock(mutex_);
    return callDuringRead_;
}

int FakeFtdi::contextsAlive() const {
    std::lock_guard lock(mutex_);
    return contextsAlive_;
}

// Lists a search returned with entries that freeList has not yet released.
int FakeFtdi::listsAlive() const {
    std::lock_guard lock(mutex_);
    return listsAlive_;
}

} // namespace quorin::test
