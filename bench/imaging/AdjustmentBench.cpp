// Speed of the adjustment passes on 12 megapixels: the tone-table pass and the saturation pass, on one
// thread and on the banded threads, and the preview's reduction to about one megapixel.

#include "imaging/Adjustment.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000; // 12 megapixels

TQpPixelBuffer Noise(int width, int height)
{
    TQpPixelBuffer buffer;
    buffer.SetFormatAndBounds(pfBGR24, {0, 0, width, height});
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = buffer.PixelPtr(0, y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<std::uint8_t>(random());
    }
    return buffer;
}

void BM_ToneTables12MP(benchmark::State& state)
{
    const TQpPixelBuffer source = Noise(kWidth, kHeight);
    TQpPixelBuffer dest = Noise(kWidth, kHeight);
    const TToneTables tables = AdjustmentTables(TAdjustmentType::Gamma, {20, -10, 35}, {});
    for (auto _ : state) {
        ApplyToneTables(source, dest, tables, state.range(0) != 0);
        benchmark::DoNotOptimize(dest.Data);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ToneTables12MP)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond);

void BM_Saturation12MP(benchmark::State& state)
{
    const TQpPixelBuffer source = Noise(kWidth, kHeight);
    TQpPixelBuffer dest = Noise(kWidth, kHeight);
    for (auto _ : state) {
        ApplySaturation(source, dest, {30, -20, 45}, nullptr, state.range(0) != 0);
        benchmark::DoNotOptimize(dest.Data);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Saturation12MP)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond);

// Start's work on a 12-megapixel photo: the reduction and the first pass on the reduced copy.
void BM_PreviewStart12MP(benchmark::State& state)
{
    const TQpPixelBuffer source = Noise(kWidth, kHeight);
    int width = 0, height = 0;
    PreviewReduction(kWidth, kHeight, width, height);
    TQpPixelBuffer reduced, preview;
    for (auto _ : state) {
        ReduceForPreview(source, width, height, reduced);
        preview.SetFormatAndBounds(pfBGR24, reduced.GetBounds());
        ApplySaturation(reduced, preview, {30, -20, 45});
        benchmark::DoNotOptimize(preview.Data);
    }
}
BENCHMARK(BM_PreviewStart12MP)->Unit(benchmark::kMillisecond);

// One slider move on the reduced copy of a 12-megapixel photo.
void BM_PreviewPass1MP(benchmark::State& state)
{
    int width = 0, height = 0;
    PreviewReduction(kWidth, kHeight, width, height);
    const TQpPixelBuffer reduced = Noise(width, height);
    TQpPixelBuffer preview = Noise(width, height);
    for (auto _ : state) {
        ApplySaturation(reduced, preview, {30, -20, 45});
        benchmark::DoNotOptimize(preview.Data);
    }
}
BENCHMARK(BM_PreviewPass1MP)->Unit(benchmark::kMillisecond);

} // namespace
