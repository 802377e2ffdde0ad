// The currents picture of one frame: the running mean of 8 frames, the dark reference subtracted, the
// automatic contrast from the percentiles (defective pixels left out) and the colour map, beside the
// same picture made plainly; checked byte for byte first.
#include "acquisition/ColourMap.h"
#include "acquisition/CurrentsPicture.h"
#include "bench/BenchSupport.h"

#include <opencv2/core.hpp>

#include <random>

using namespace quorin;

namespace {

// Sixteen frames from the fixed seed 17, so every run sees the same data. Each pixel gets a dark
// level of 5500 to 8499 and a level 0 to 399999 above it, and about one pixel in 500 is marked
// defective. Each frame adds noise of −256 to 255 around that level, and pixels 0, 997, 1994 and
// so on are set to fullScale. The settings ask for currents with a mean of 8 frames, and the dark
// and defect tables are shared by pointer.
struct Scene {
    Scene() {
        std::mt19937 random(17);
        std::vector<std::uint32_t> level(frame::pixelCount);
        auto dark = std::make_shared<std::vector<std::uint32_t>>(frame::pixelCount);
        auto defects = std::make_shared<std::vector<std::uint8_t>>(frame::pixelCount);
        for (std::size_t p = 0; p < frame::pixelCount; ++p) {
            (*dark)[p] = 5500 + random() % 3000;
            level[p] = (*dark)[p] + random() % 400000;
            (*defects)[p] = random() % 500 == 0;
        }
        for (int i = 0; i < 16; ++i) {
            auto f = std::make_shared<CapturedFrame>();
            f->samples.resize(frame::pixelCount);
            for (std::size_t p = 0; p < frame::pixelCount; ++p)
                f->samples[p] = p % 997 == 0 ? frame::fullScale : level[p] + random() % 512 - 256;
            f->capture = 1;
            f->sequence = static_cast<std::uint64_t>(i);
            frames.push_back(std::move(f));
        }
        settings.currents = true;
        settings.averaging = 8;
        settings.dark = std::move(dark);
        settings.defects = std::move(defects);
    }
    std::vector<CapturedFramePtr> frames;
    PictureSettings settings;
};

// Each 8-bit index is looked up in the map's palette and becomes one 32-bit colour. It walks
// datastart to dataend, so indices must be one continuous 8-bit block. create keeps the existing
// buffer when size and type already match, so repeated calls do not reallocate.
void colour(const cv::Mat& indices, ColourMap map, cv::Mat& colours) {
    colours.create(indices.size(), CV_8UC4);
    const Palette& table = palette(map);
    std::transform(indices.datastart, indices.dataend, colours.ptr<std::uint32_t>(),
                   [&table](std::uint8_t index) { return table[index]; });
}

// Renders the first 8 frames with QuantilePair{0, 1} as the previous scale. The fast benchmark
// passes its own smoothed scale here.
void BM_CurrentsPicture_Reference(benchmark::State& state) {
    const Scene scene;
    const std::span<const CapturedFramePtr> window(scene.frames.data(), 8);
    cv::Mat indices, colours;
    for (auto _ : state) {
        renderCurrentsReference(window, scene.settings, QuantilePair{0, 1}, indices);
        colour(indices, scene.settings.map, colours);
        benchmark::DoNotOptimize(colours.data);
    }
}

// CurrentsPicture keeps its running mean and smoothed scale between calls. So the check must give
// the reference the same frames and the scale as it stood before the checked render.
void BM_CurrentsPicture(benchmark::State& state) {
    const Scene scene;
    CurrentsPicture picture;
    cv::Mat indices, expected, colours, expectedColours;
    // The frames are taken in turn modulo 16, so the 17th render uses frames[0] again.
    std::size_t next = 0;
    const auto render = [&] {
        picture.render(scene.frames[next++ % scene.frames.size()], scene.settings, indices);
        colour(indices, scene.settings.map, colours);
    };
    for (int i = 0; i < 20; ++i) // the mean full, the scale settled
        render();
    // The scale is taken before the checked render, because render updates it.
    const std::optional<QuantilePair> before = picture.smoothed();
    render();
    // This copies the frames the mean holds after that render, so the reference averages exactly
    // what the fast path averaged.
    const std::vector<CapturedFramePtr> held(picture.mean().frames().begin(), picture.mean().frames().end());
    renderCurrentsReference(held, scene.settings, before, expected);
    colour(expected, scene.settings.map, expectedColours);
    // Only the indices are compared: both sides colour them with the same function, so equal
    // indices give equal colours.
    if (cv::countNonZero(indices != expected) != 0)
        return state.SkipWithError("fast currents picture differs from the reference");
    const std::span<const CapturedFramePtr> window(held);
    // In the timed pair the fast side keeps moving through the frames, while the reference repeats
    // the checked window with the earlier scale.
    bench::pairedRun(
        state,
        [&] {
            renderCurrentsReference(window, scene.settings, before, expected);
            colour(expected, scene.settings.map, expectedColours);
        },
        [&] {
            render();
            benchmark::DoNotOptimize(colours.data);
        });
}

} // namespace

BENCHMARK(BM_CurrentsPicture_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurrentsPicture)->UseManualTime()->Unit(benchmark::kMicrosecond);
