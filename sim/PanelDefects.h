// The faults of a TFT panel as the simulated board shows them: pixels that do not respond to light,
// pixels that leak in the dark, noisy pixels, a gate line that never opens and a data line that picks
// up interference. A board starts with the typical set, so a health report on it has a known answer.
#pragma once

#include <vector>

namespace quorin::sim {

struct PanelPixel {
    int row = 0;
    int column = 0;
    bool operator==(const PanelPixel&) const = default;
};

struct PanelDefects {
    std::vector<PanelPixel> dead;  // no response to light: the dark level only
    std::vector<PanelPixel> hot;   // dark level raised by hotDarkExcess, light on top of it
    std::vector<PanelPixel> noisy; // temporal noise noisyPixelFactor times the panel's
    std::vector<int> deadRows;     // gate lines that never open: every pixel of the row is dead
    std::vector<int> noisyColumns; // data lines with interference: noise noisyLineFactor times the panel's

    static constexpr float hotDarkExcess = 120000.0f; // codes: about a fifth of full light at 150nA
    static constexpr int noisyPixelFactor = 8;
    static constexpr int noisyLineFactor = 4;

    // Five dead, four hot and four noisy pixels, dead gate line 143 and noisy data line 37; no pixel
    // defect lies on either line.
    static PanelDefects typical();

    bool empty() const {
        return dead.empty() && hot.empty() && noisy.empty() && deadRows.empty() && noisyColumns.empty();
    }
    bool operator==(const PanelDefects&) const = default;
};

} // namespace quorin::sim
