// The simulated board's host-stream parser on arbitrary bytes in arbitrary chunks: every command
// it accepts has a known shape, and feeding the same bytes in one piece or in chunks gives the
// same commands.
#include "sim/HostStreamParser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

using quorin::sim::HostCommand;
using quorin::sim::HostStreamParser;

namespace {
// Commands are compared field by field: c1, c2 and payload.
bool sameCommands(const std::vector<HostCommand>& a, const std::vector<HostCommand>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].c1 != b[i].c1 || a[i].c2 != b[i].c2 || a[i].payload != b[i].payload)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The first four bytes seed the chunking; all that remain form the stream.
    const auto chunkSeed = input.ConsumeIntegral<std::uint32_t>();
    const std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();

    HostStreamParser whole;
    const auto oneShot = whole.feed(stream.data(), stream.size()).commands;

    HostStreamParser chunked;
    std::vector<HostCommand> pieces;
    // The seed is made odd and stepped as a linear congruence modulo 2^32.
    std::uint32_t state = chunkSeed | 1u;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1664525u + 1013904223u;
        // The top byte sets the length, 1 to 40, clipped to what remains. For example, a top byte
        // of 45 gives 45 % 40 + 1 = 6.
        const std::size_t length = std::min<std::size_t>(1 + (state >> 24) % 40, stream.size() - at);
        auto result = chunked.feed(stream.data() + at, length);
        pieces.insert(pieces.end(), result.commands.begin(), result.commands.end());
        at += length;
    }
    if (!sameCommands(oneShot, pieces))
        std::abort();
    // When c1 is 0 and packetLength(c2) is nonzero, the payload must be that length less 7; a
    // length of 20 needs 13 bytes. Any other command must carry no payload.
    for (const auto& command : oneShot) {
        const std::size_t length = command.c1 == 0 ? HostStreamParser::packetLength(command.c2) : 0;
        if (length != 0 && command.payload.size() != length - 7)
            std::abort();
        if (length == 0 && !command.payload.empty())
            std::abort();
    }
    return 0;
}
