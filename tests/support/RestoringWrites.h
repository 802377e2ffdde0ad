// What the station writes to a board it brings back after a loss, in order: the handshake's parameter
// request, each remembered packet with its apply command in the order applied, and the read-back's
// parameter request.
#pragma once

#include "device/AppliedConfiguration.h"
#include "device/CommandFrames.h"

#include <vector>

namespace quorin::test {

inline std::vector<Bytes> restoringWrites(const AppliedConfiguration& remembered) {
    const Frame request = parameterRequest();
    const Frame apply = applyCommand();
    std::vector<Bytes> writes{Bytes(request.begin(), request.end())};
    for (const Bytes& packet : remembered.packets()) {
        writes.push_back(packet);
        writes.emplace_back(apply.begin(), apply.end());
    }
    writes.emplace_back(request.begin(), request.end());
    return writes;
}

} // namespace quorin::test
