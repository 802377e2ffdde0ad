/*
 * Holds the last noted integration time in a relaxed atomic; it starts at the default and falls
 * back to it for any value of zero or less.
 */
#include "runstate/IntegrationTime.h"

#include <atomic>

namespace quorin {
namespace {

std::atomic<int> inForce{defaultIntegrationTime};

} // namespace

void noteIntegrationTime(int microseconds) {
    inForce.store(microseconds > 0 ? microseconds : defaultIntegrationTime, std::memory_order_relaxed);
}

int integrationTimeInForce() {
    return inForce.load(std::memory_order_relaxed);
}

} // namespace quorin
