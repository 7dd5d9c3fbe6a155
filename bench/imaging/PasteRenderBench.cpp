// Speed of placing a stored object: a 4-megapixel object with a soft matte drawn onto a 12-megapixel photo
// at the commit quality (Hermite) and as the drag preview (nearest), upright and turned by 30 degrees.
// bench/compare/paste.sh sets the commit against OpenCV's warpAffine with a cubic kernel and an alpha blend.

#include "imaging/PasteRender.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kPhotoWidth = 4240;
constexpr int kPhotoHeight = 2832; // 12 megapixels
constexpr int kObjectWidth = 2450;
constexpr int kObjectHeight = 1633; // 4 megapixels

TBGRWithAlpha MakeObject()
{
    TBGRWithAlpha object;
    object.SetSize(kObjectWidth, kObjectHeight);
    for (int x = 0; x < kObjectWidth; ++x)
        for (int y = 0; y < kObjectHeight; ++y) {
            // An ellipse with a soft 40-pixel rim, colours varying over the object.
            const double dx = (x - kObjectWidth / 2.0) / (kObjectWidth / 2.0);
            const double dy = (y - kObjectHeight / 2.0) / (kObjectHeight / 2.0);
            const double inside = (1.0 - (dx * dx + dy * dy)) * 40.0;
            const int alpha = inside <= 0 ? 0 : inside >= 1 ? 255 : int(inside * 255);
            object.SetPixel(x, y, std::uint32_t(x & 0xFF) | std::uint32_t(y & 0xFF) << 8 | 0x800000u,
                            std::uint8_t(alpha));
        }
    return object;
}

void RenderOnto(benchmark::State& state, int rotation, int quality)
{
    static const TBGRWithAlpha object = MakeObject();
    TQpPixelBuffer photo;
    photo.SetFormatAndBounds(pfBGR24, {0, 0, kPhotoWidth, kPhotoHeight});
    std::memset(photo.Data, 0x60, std::size_t(photo.Stride) * kPhotoHeight);
    const TQpRect placement{800, 500, 800 + kObjectWidth, 500 + kObjectHeight};
    for (auto _ : state) {
        const TQpRect written =
            RenderPastedObject(photo, object, placement, rotation, quality, photo.GetBounds());
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kObjectWidth) * kObjectHeight);
}

void BM_PasteCommitUpright(benchmark::State& state)
{
    RenderOnto(state, 0, 2);
}
void BM_PasteCommitTurned30(benchmark::State& state)
{
    RenderOnto(state, 30, 2);
}
void BM_PastePreviewNearest(benchmark::State& state)
{
    RenderOnto(state, 0, 0);
}

// The drag preview of the same placement at fit zoom: a 1200 x 801 view showing the 12-megapixel photo.
void BM_PasteDragPreviewAtFitZoom(benchmark::State& state)
{
    static const TBGRWithAlpha object = MakeObject();
    TQpPixelBuffer view;
    view.SetFormatAndBounds(pfBGR24, {0, 0, 1200, 801});
    std::memset(view.Data, 0x60, std::size_t(view.Stride) * view.Height);
    const double scale = double(kPhotoWidth) / 1200;
    const TPasteViewMapping mapping{0.5 * scale - 0.5, 0.5 * scale - 0.5, scale, scale};
    const TQpRect placement{800, 500, 800 + kObjectWidth, 500 + kObjectHeight};
    for (auto _ : state) {
        const TQpRect written = RenderPastedPreview(view, view.GetBounds(), mapping, object, placement, 30);
        benchmark::DoNotOptimize(written);
    }
}

} // namespace

BENCHMARK(BM_PasteDragPreviewAtFitZoom)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PasteCommitUpright)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PasteCommitTurned30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PastePreviewNearest)->Unit(benchmark::kMillisecond)->UseRealTime();
