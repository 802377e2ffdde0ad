/*
 * Moves bytes into and out of a circular buffer whose data starts at head_ and runs size_ bytes.
 * put clips to space() and take clips to size_, and each splits its copy where the data wraps past
 * the end of storage.
 */
#include "device/ftdi/ByteRing.h"

#include <algorithm>
#include <cstring>

namespace quorin::driver::ftdi {

std::size_t ByteRing::put(const unsigned char* bytes, std::size_t length) {
    const std::size_t count = std::min(length, space());
    if (count == 0)
        return 0;
    const std::size_t tail = (head_ + size_) % capacity();
    const std::size_t first = std::min(count, capacity() - tail);
    std::memcpy(storage_.data() + tail, bytes, first);
    // This copies the wrapped remainder to the front. For example, capacity 8, tail 6 and count 5
    // put 2 bytes at the end and 3 at the front.
    std::memcpy(storage_.data(), bytes + first, count - first);
    size_ += count;
    return count;
}

std::size_t ByteRing::take(unsigned char* out, std::size_t length) {
    const std::size_t count = std::min(length, size_);
    if (count == 0)
        return 0;
    const std::size_t first = std::min(count, capacity() - head_);
    std::memcpy(out, storage_.data() + head_, first);
    std::memcpy(out + first, storage_.data(), count - first);
    head_ = (head_ + count) % capacity();
    size_ -= count;
    return count;
}

} // namespace quorin::driver::ftdi
