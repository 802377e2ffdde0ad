// Bringing back a board that was lost: opened again by its serial number with the usual handshake,
// given the remembered configuration once more in the order it was first applied, and its parameter
// block read back and compared with it. Every wait is bounded; the caller decides what to show.
#pragma once

#include "device/AppliedConfiguration.h"
#include "device/ParameterBlock.h"
#include "device/ftd2xx.h"

#include <string>
#include <vector>

namespace quorin {

struct Restoration {
    // The board answered the handshake and took every packet: `handle` is open and the caller's.
    // Otherwise the board is not back (not listed, in use, silent, or gone again) and nothing is open.
    bool back = false;
    FT_HANDLE handle = nullptr;
    ReadBackOutcome readBack = ReadBackOutcome::NoReply;
    ParameterBlock block{}; // what the board reads back, when Complete
    // Each value the complete read-back reports otherwise than remembered (AppliedConfiguration).
    std::vector<std::string> differences;

    // Back, and the board reads back what it was given.
    bool restored() const { return back && readBack == ReadBackOutcome::Complete && differences.empty(); }
};

// Each driver call's status goes to `status`.
Restoration restoreBoard(const std::string& serial, const AppliedConfiguration& remembered,
                         FT_STATUS& status);

} // namespace quorin
