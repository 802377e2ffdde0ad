// Synthesises the frames of one board: a scene's photocurrent seen through the per-pixel gain spread
// of its panel and the panel's defects, at the applied TFT bias, integrated for the applied INT0
// through the gain of the applied current range, on top of the per-pixel ADC offset, plus temporal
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
    // integration time, current range and TFT bias). `noiseState` drives the temporal noise; nullptr
    // gives the noise-free frame.
    void synthesise(LightSource light, const BoardConfiguration& board, std::uint32_t* noiseState,
                    std::vector<std::uint32_t>& out) const;

    // The bias model. The TFT bias sets how much of the light the photodiodes collect: efficiency
    // 1 + V / 10 V, clamped to 0 … 2 — none at −10 V and below, 1 at 0 V (the board out of the box),
    // twice that at +10 V and above. It scales the photocurrent; the dark level does not depend on it.
    static float collectionEfficiency(double biasVolts);
    // The integrator's gain factor, as the CFG_REG the board holds selects it: 0x180 (the 10nA and
    // 1nA ranges) gives 4; the board takes every other value as the 150nA and 100nA ranges' 25. A code
    // of v above 4096 is then v · 2^−20 · factor / INT0 µs · 1000 nA.
    static double rangeFactor(std::uint16_t cfgReg);
    // Signal above dark, in codes, of a pixel of average gain under full light with `board` applied:
    // the collected photocurrent integrated for INT0 through the range's gain, unbounded (the frame
    // clips at the top code).
    static float lightSignal(const BoardConfiguration& board);
    // The TFT_Vbias channel's voltage in the board's DAC codes.
    static double biasVolts(const BoardConfiguration& board);

    static constexpr int noiseAmplitude = 256; // codes either side of the mean: the ADC's, in every range
    // Photocurrent of a pixel of average gain under full light at 0 V TFT bias, nA: about 566,700
    // codes above dark in the fresh board's 150nA range.
    static constexpr double fullLightNanoamps = 81.4;
    static constexpr std::uint16_t smallRangesCfgReg = 0x180;
    static constexpr double smallRangesFactor = 4;
    static constexpr double largeRangesFactor = 25;
    static constexpr std::size_t tftBiasSlot = 3; // TFT_Vbias in the voltage packet

private:
    std::vector<float> dark_;  // 4096 + the ADC's offset, codes
    std::vector<float> gain_;  // of the photocurrent, about 1 ± 0.2
    std::vector<float> scene_; // 0..1
    PanelDefects defects_;
    // The panel as shown: the spread with the defects applied.
    std::vector<float> shownDark_;
    std::vector<float> shownGain_;
    std::vector<float> noiseScale_;
};

} // namespace quorin::sim
