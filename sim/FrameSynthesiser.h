// Synthesises the frames of one board: a scene seen through the per-pixel offset and gain spread
// of its panel and the panel's defects, at the applied integration time and TFT bias, plus temporal
// noise.
#pragma once

#include "sim/PanelDefects.h"
#include "sim/SimulatedBoard.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorin::sim {

class FrameSynthesiser {
public:
    // The spread is fixed per board: seeded from its serial number. The panel starts with `defects`.
    explicit FrameSynthesiser(const std::string& serial, PanelDefects defects = PanelDefects::typical());

    void setDefects(PanelDefects defects);
    const PanelDefects& defects() const { return defects_; }

    // Fills `out` with one frame of 65,536 codes as the board shows it with `board` applied (its
    // integration time and TFT bias). `noiseState` drives the temporal noise; nullptr gives the
    // noise-free frame.
    void synthesise(LightSource light, const BoardConfiguration& board, std::uint32_t* noiseState,
                    std::vector<std::uint32_t>& out) const;

    // The bias model. The TFT bias sets how much of the light the photodiodes collect: efficiency
    // 1 + V / 10 V, clamped to 0 … 2 — none at −10 V and below, 1 at 0 V (the board out of the box),
    // twice that at +10 V and above. The dark level does not depend on it.
    static float collectionEfficiency(double biasVolts);
    // Signal above dark of a pixel of average gain under full light: the collected photocurrent
    // charges the integrator towards its saturation, so the signal rises with integration time and
    // bias and saturates.
    static float lightSignal(std::uint32_t int0Ticks, double biasVolts);
    // The TFT_Vbias channel's voltage in the board's DAC codes.
    static double biasVolts(const BoardConfiguration& board);

    static constexpr int noiseAmplitude = 256;    // codes either side of the mean
    static constexpr std::size_t tftBiasSlot = 3; // TFT_Vbias in the voltage packet

private:
    std::vector<float> dark_;  // 4096 + offset
    std::vector<float> gain_;  // about 1 ± 0.2
    std::vector<float> scene_; // 0..1
    PanelDefects defects_;
    // The panel as shown: the spread with the defects applied.
    std::vector<float> shownDark_;
    std::vector<float> shownGain_;
    std::vector<float> noiseScale_;
};

} // namespace quorin::sim
