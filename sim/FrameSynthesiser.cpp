/*
 * Builds per-pixel dark levels, gains and a test scene once per board from a serial-seeded
 * generator, then turns a light source and a board configuration into a frame of codes. The
 * constructor draws the fixed spread. setDefects derives the shown dark, gain and noise-scale
 * arrays from that spread. synthesise reads only the shown arrays, the scene and the light signal
 * derived from the configuration, and advances a noise state the caller owns.
 */
#include "sim/FrameSynthesiser.h"

#include "device/CommandFrames.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quorin::sim {
namespace {

// Hashes the serial's bytes into the generator's seed, so the same serial always gives the same
// panel.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// splitmix64: a small, well-mixed generator for the fixed spread.
class SpreadRandom {
public:
    explicit SpreadRandom(std::uint64_t seed) : state_(seed) {}
    float uniform() { // 0..1
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
    }

private:
    std::uint64_t state_;
};

// A gradient with a bright disc, a ring, a dark square and a dark bar: easy to recognise and to
// tell apart from the panel's column stripes.
float sceneAt(int row, int col) {
    const auto inside = [&](float cy, float cx, float r) {
        return std::hypot(static_cast<float>(row) - cy, static_cast<float>(col) - cx) <= r;
    };
    // The tests run in order, so the disc wins over everything else; the ring covers distances
    // above 32 and up to 46 from (176, 176).
    if (inside(80, 80, 40))
        return 1.0f;
    if (inside(176, 176, 46) && !inside(176, 176, 32))
        return 0.95f;
    if (row >= 40 && row < 110 && col >= 150 && col < 220)
        return 0.05f;
    if (row >= 226 && row < 238 && col >= 16 && col < 128)
        return 0.0f;
    return 0.15f + 0.6f * static_cast<float>(row + col) / 510.0f;
}

} // namespace

FrameSynthesiser::FrameSynthesiser(const std::string& serial, PanelDefects defects)
    : dark_(samplesPerFrame), gain_(samplesPerFrame), scene_(samplesPerFrame) {
    // The draw order is fixed: one offset and one gain per column first, then a dark draw and a
    // gain draw for each pixel in row order. Reordering the draws changes every board's panel.
    SpreadRandom random(fnv1a(serial));
    std::vector<float> columnOffset(frameSide), columnGain(frameSide);
    for (int c = 0; c < frameSide; ++c) {
        columnOffset[c] = random.uniform();
        columnGain[c] = random.uniform();
    }
    for (int row = 0; row < frameSide; ++row)
        for (int col = 0; col < frameSide; ++col) {
            const std::size_t p = static_cast<std::size_t>(row) * frameSide + col;
            // Dark sits 1,500 to 7,000 codes above the zero-signal code: a column part of up to
            // 2,500 and a pixel part of up to 3,000.
            dark_[p] = static_cast<float>(zeroSignalCode) + 1500.0f + 2500.0f * columnOffset[col] +
                       3000.0f * random.uniform();
            // The column part and the pixel part each span ±0.1, so gain lies between 0.8 and 1.2.
            gain_[p] =
                1.0f + 0.1f * (2.0f * columnGain[col] - 1.0f) + 0.1f * (2.0f * random.uniform() - 1.0f);
            scene_[p] = sceneAt(row, col);
        }
    setDefects(std::move(defects));
}

void FrameSynthesiser::setDefects(PanelDefects defects) {
    // The shown arrays are rebuilt from the untouched spread on each call, so a new defect set
    // replaces the old one rather than adding to it.
    defects_ = std::move(defects);
    shownDark_ = dark_;
    shownGain_ = gain_;
    noiseScale_.assign(samplesPerFrame, 1.0f);
    // Coordinates outside the frame yield no index, so such defects are skipped silently.
    const auto at = [](int row, int column) -> std::optional<std::size_t> {
        if (row < 0 || row >= frameSide || column < 0 || column >= frameSide)
            return std::nullopt;
        return static_cast<std::size_t>(row) * frameSide + static_cast<std::size_t>(column);
    };
    for (int row : defects_.deadRows)
        for (int column = 0; column < frameSide; ++column)
            if (const auto p = at(row, column))
                shownGain_[*p] = 0.0f;
    for (int column : defects_.noisyColumns)
        for (int row = 0; row < frameSide; ++row)
            if (const auto p = at(row, column))
                noiseScale_[*p] = PanelDefects::noisyLineFactor;
    for (const PanelPixel& pixel : defects_.dead)
        if (const auto p = at(pixel.row, pixel.column))
            shownGain_[*p] = 0.0f;
    for (const PanelPixel& pixel : defects_.hot)
        if (const auto p = at(pixel.row, pixel.column))
            shownDark_[*p] += PanelDefects::hotDarkExcess;
    // Noisy pixels are applied after noisy columns, so a noisy pixel on a noisy column takes the
    // pixel factor; a hot pixel listed twice gets the excess twice.
    for (const PanelPixel& pixel : defects_.noisy)
        if (const auto p = at(pixel.row, pixel.column))
            noiseScale_[*p] = PanelDefects::noisyPixelFactor;
}

float FrameSynthesiser::collectionEfficiency(double biasVolts) {
    return static_cast<float>(std::clamp(1.0 + biasVolts / 10.0, 0.0, 2.0));
}

double FrameSynthesiser::rangeFactor(std::uint16_t cfgReg) {
    return cfgReg == smallRangesCfgReg ? smallRangesFactor : largeRangesFactor;
}

float FrameSynthesiser::lightSignal(const BoardConfiguration& board) {
    const double nanoamps = fullLightNanoamps * collectionEfficiency(biasVolts(board));
    const double microseconds = board.int0Ticks / 40.0;
    constexpr double codesPerUnit = 1 << 20; // a code is 2^−20 of factor / INT0 µs · 1000 nA
    // With efficiency 1, the fresh INT0 of 6640 ticks (166 µs) and factor 25, this gives 81.4 ·
    // 166 / 25,000 · 2^20 ≈ 566,750 codes.
    return static_cast<float>(nanoamps * microseconds / (rangeFactor(board.cfgReg) * 1000) * codesPerUnit);
}

double FrameSynthesiser::biasVolts(const BoardConfiguration& board) {
    return codeToVolts(board.dacCodes[tftBiasSlot]);
}

void FrameSynthesiser::synthesise(LightSource light, const BoardConfiguration& board,
                                  std::uint32_t* noiseState, std::vector<std::uint32_t>& out) const {
    out.resize(samplesPerFrame);
    const float signal = light == LightSource::Dark ? 0.0f : lightSignal(board);
    const bool scene = light == LightSource::Scene;
    std::uint32_t state = noiseState ? *noiseState : 0;
    for (std::size_t p = 0; p < samplesPerFrame; ++p) {
        float v = shownDark_[p] + shownGain_[p] * signal * (scene ? scene_[p] : 1.0f);
        if (noiseState) {
            state ^= state << 13; // xorshift32
            state ^= state >> 17;
            state ^= state << 5;
            // state >> 23 lies in 0..511, so the noise spans −256 to +255 codes before noiseScale_
            // multiplies it.
            v += noiseScale_[p] * static_cast<float>(static_cast<int>(state >> 23) - noiseAmplitude);
        }
        // Adding 0.5 before the truncating cast rounds to the nearest code; values below 0 or
        // above maxCode are clipped.
        out[p] = static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.0f, static_cast<float>(maxCode)));
    }
    // Writing the state back lets the next frame continue the sequence instead of repeating this
    // frame's noise.
    if (noiseState)
        *noiseState = state;
}

} // namespace quorin::sim
