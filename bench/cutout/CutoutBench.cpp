// GrowCut on the shared cutout cases and on a 12-megapixel one, the box mean at the largest radius, and
// the column loops of the marked region.

#include "cutout/GrowCut.h"
#include "cutout/MarkedRegion.h"
#include "cutout/SeparationRun.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// One loaded case: the photo as a BGR24 buffer, its marks as one byte per pixel, and the size both
// share.
struct TCase
{
    TQpPixelBuffer Photo;
    // The index is x * Height + y, so each column of marks is contiguous; LoadCase writes and Mark
    // reads in that order.
    std::vector<std::uint8_t> Marks; // [x][y]
    int Width = 0, Height = 0;
};

// Case folders: the shared cutout cases, or those of VELMORA_CUTOUT_CASES (the comparison script puts
// its own 12-megapixel case there, so that the watershed runs on the very same pixels).
QString CasesDir()
{
    // A non-empty VELMORA_CUTOUT_CASES replaces the default folder entirely; an empty or unset one
    // falls back to the test data's cutout folder.
    const QString own = qEnvironmentVariable("VELMORA_CUTOUT_CASES");
    return own.isEmpty() ? QString(VELMORA_TESTDATA_DIR) + "/cutout" : own;
}

// Loads a case, optionally scaled to about `megapixels` (marks by nearest neighbour).
std::unique_ptr<TCase> LoadCase(const char* name, double megapixels = 0)
{
    const QString dir = CasesDir() + "/" + name + "/";
    QImage image = QImage(dir + "image.png").convertToFormat(QImage::Format_RGB888);
    QImage marks = QImage(dir + "marks.png").convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull() || marks.isNull())
        return nullptr;
    if (megapixels > 0) {
        // f scales each side so the area comes near the requested megapixels: a 2000 x 1500 (3 MP)
        // case asked for 12 gives f = sqrt(12e6 / 3e6) = 2, hence 4000 x 3000; int() truncation
        // can leave the area slightly under.
        const double f = std::sqrt(megapixels * 1e6 / (double(image.width()) * image.height()));
        const QSize size(int(image.width() * f), int(image.height() * f));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // FastTransformation picks nearest pixels, so every scaled mark is a label value that was
        // in the source; smooth scaling would blend neighbouring label numbers.
        marks = marks.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    auto c = std::make_unique<TCase>();
    c->Width = image.width();
    c->Height = image.height();
    c->Photo.SetFormatAndBounds(pfBGR24, {0, 0, c->Width, c->Height});
    c->Marks.resize(static_cast<std::size_t>(c->Width) * c->Height);
    for (int y = 0; y < c->Height; ++y) {
        const uchar* rgb = image.constScanLine(y);
        const uchar* m = marks.constScanLine(y);
        std::uint8_t* out = c->Photo.PixelPtr(0, y);
        for (int x = 0; x < c->Width; ++x) {
            // Qt's RGB888 rows hold R, G, B, while pfBGR24 wants B, G, R, so the first and third
            // bytes are swapped.
            out[3 * x] = rgb[3 * x + 2];
            out[3 * x + 1] = rgb[3 * x + 1];
            out[3 * x + 2] = rgb[3 * x];
            // Stored transposed into the column layout of Marks.
            c->Marks[static_cast<std::size_t>(x) * c->Height + y] = m[x];
        }
    }
    return c;
}

// Each distinct case and size is loaded once per process and reused by every benchmark and
// iteration; the key joins name and megapixels, e.g. "bowl_meadow12.000000". A failed load leaves
// the slot empty, so the next call tries loading again and still returns nullptr if it fails.
TCase* Cached(const char* name, double megapixels = 0)
{
    static std::map<std::string, std::unique_ptr<TCase>> cache;
    const std::string key = std::string(name) + std::to_string(megapixels);
    auto& slot = cache[key];
    if (!slot)
        slot = LoadCase(name, megapixels);
    return slot.get();
}

// Copies every mark into the region's labels, x outer and y inner to follow the column layout of
// Marks.
void Mark(TMarkedRegion& region, const TCase& c)
{
    for (int x = 0; x < c.Width; ++x)
        for (int y = 0; y < c.Height; ++y)
            region.SetLabel(x, y, c.Marks[static_cast<std::size_t>(x) * c.Height + y]);
}

// Host whose repaints and message pumping do nothing and which never asks to abort, so
// RunSeparation always goes to the end.
struct TQuietHost : ISeparationHost
{
    void Repaint(const TQpRect&) override {}
    void ProcessMessages() override {}
    bool AbortRequested() override { return false; }
};

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so this is megabytes there; it is the peak of the whole
    // process so far, including earlier benchmarks and the case cache.
    return usage.ru_maxrss / 1024.0;
}

// Prepare to Run returning 0, with the commit loop, on a region marked as the case says.
void GrowCutOnCase(benchmark::State& state, const char* name, double megapixels)
{
    // Loading happens before the timed loop; only the first benchmark to ask for a case pays for
    // it.
    TCase* c = Cached(name, megapixels);
    if (!c) {
        state.SkipWithError("cutout cases not found");
        return;
    }
    TMarkedRegion region;
    region.Attach(&c->Photo);
    TLabelSet free;
    // Labels 0, 6, 7 and 8 are the ones set as free before the marks are applied.
    for (int label : {0, 6, 7, 8})
        free.set(static_cast<std::size_t>(label));
    region.SetFreeLabels(free);
    Mark(region, *c);
    // Declared outside the loop so the counter reports the slice count of the last iteration.
    std::size_t slices = 0;
    for (auto _ : state) {
        // A fresh automaton each iteration starts again from the marked region; the region itself
        // is not changed by the loop.
        TGrowCut growCut;
        growCut.Prepare(region, region.Bounds());
        std::size_t n = 0;
        slices = 0;
        // Each Run returns how many results are ready; all of them are committed before the next
        // Run, and a return of 0 ends the slices.
        while ((n = growCut.Run(3)) != 0) {
            for (std::size_t i = 0; i < n; ++i)
                growCut.Commit(i);
            ++slices;
        }
    } // freeing the automaton, which stores the labels, is part of the run
    state.counters["slices"] = static_cast<double>(slices);
    state.counters["MP"] = c->Width * double(c->Height) / 1e6;
    state.counters["process_peak_MB"] = PeakMegabytes();
}

// The whole separation as the tool runs it: commits shown as labels 7 and 8, the boundary pass, the
// stored result.
void SeparationOnCase(benchmark::State& state, const char* name, double megapixels)
{
    TCase* c = Cached(name, megapixels);
    if (!c) {
        state.SkipWithError("cutout cases not found");
        return;
    }
    TQuietHost host;
    // A working copy, reset from the cached photo every iteration, so the cached case is never
    // drawn into.
    TQpPixelBuffer photo;
    photo.SetFormatAndBounds(pfBGR24, c->Photo.GetBounds());
    for (auto _ : state) {
        // Copying, attaching, display modes and marking are excluded from the timing; only
        // RunSeparation is timed.
        state.PauseTiming();
        photo.CopyFrom(c->Photo); // the marks drawn last round are in the pixels
        TMarkedRegion region;
        region.Attach(&photo);
        // The display modes are applied before the marks are set.
        ApplySeparationDisplayModes(region, TBackgroundEffect::Color);
        Mark(region, *c);
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunSeparation(region, TSeparationRegime::Full, host));
        state.PauseTiming();
        // Detaching is untimed, but the region is destroyed after timing resumes, so its
        // destruction counts.
        region.Attach(nullptr);
        state.ResumeTiming();
    }
    state.counters["MP"] = c->Width * double(c->Height) / 1e6;
    state.counters["process_peak_MB"] = PeakMegabytes();
}

void BoxMean12MP(benchmark::State& state)
{
    // 4000 x 3000 is the 12 megapixels reported by the MP counter.
    const int w = 4000, h = 3000;
    TArithmeticMean mean;
    mean.SetSize(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            mean.Set(x, y, static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF);
    for (auto _ : state)
        mean.Compute(static_cast<int>(state.range(0)));
    state.counters["MP"] = 12.0;
}

// SetMode with a blur (builds the blur image) and RefreshColumn over every column, per megapixel.
void BlurModeAndRefresh(benchmark::State& state)
{
    // The case is used at its own size, not scaled.
    TCase* c = Cached("bowl_meadow");
    if (!c) {
        state.SkipWithError("cutout cases not found");
        return;
    }
    TQpPixelBuffer photo;
    photo.SetFormatAndBounds(pfBGR24, c->Photo.GetBounds());
    photo.CopyFrom(c->Photo);
    TMarkedRegion region;
    region.Attach(&photo);
    region.SetBlurLevel(5);
    // Blur level and mode are set first, then every pixel gets label 5, so the timed calls act on
    // the whole image.
    region.SetMode(5, kModeFill);
    for (int x = 0; x < c->Width; ++x)
        for (int y = 0; y < c->Height; ++y)
            region.SetLabel(x, y, 5);
    // Argument 0 times SetMode(5, kModeBlur), which builds the blur image; argument 1 times
    // RefreshColumn over every column.
    const bool refresh = state.range(0) != 0;
    for (auto _ : state) {
        if (refresh) {
            for (int x = 0; x < region.Width(); ++x)
                benchmark::DoNotOptimize(region.RefreshColumn(x, 5));
        } else {
            region.SetMode(5, kModeBlur);
        }
    }
    state.counters["MP"] = c->Width * double(c->Height) / 1e6;
    // The value is megapixels per iteration; kIsIterationInvariantRate multiplies it by the
    // iterations and divides by the elapsed time, and kInvert reports the reciprocal, time per
    // megapixel.
    state.counters["per_MP_ms"] =
        benchmark::Counter(c->Width * double(c->Height) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every case folder of VELMORA_CUTOUT_CASES as GrowCutCase/<folder>.
const bool g_ownCases = [] {
    // Runs during static initialisation, before the benchmarks start; without the variable nothing
    // extra is registered.
    if (qEnvironmentVariable("VELMORA_CUTOUT_CASES").isEmpty())
        return false;
    // Static and filled completely before any c_str() is taken, so no later push_back can move the
    // strings whose pointers the registered benchmarks keep.
    static std::vector<std::string> names;
    for (const QFileInfo& info :
         QDir(CasesDir()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(info.fileName().toStdString());
    for (const std::string& name : names)
        benchmark::RegisterBenchmark(("GrowCutCase/" + name).c_str(), GrowCutOnCase, name.c_str(), 0.0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
    return true;
}();

} // namespace

// The shared cases at their own size, three iterations each.
BENCHMARK_CAPTURE(GrowCutOnCase, bowl_meadow, "bowl_meadow", 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(GrowCutOnCase, ornament_peaks, "ornament_peaks", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(GrowCutOnCase, nuthatch_forest, "nuthatch_forest", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(GrowCutOnCase, flower_sunset, "flower_sunset", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// The same case scaled to about 12 megapixels, with fewer iterations since one run takes longer.
BENCHMARK_CAPTURE(GrowCutOnCase, bowl_meadow_12MP, "bowl_meadow", 12.0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(SeparationOnCase, bowl_meadow, "bowl_meadow", 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(SeparationOnCase, bowl_meadow_12MP, "bowl_meadow", 12.0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// The largest radius, 243, against a small one, 3, on the same 12-megapixel data.
BENCHMARK(BoxMean12MP)->Arg(243)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BlurModeAndRefresh)
    ->ArgName("refresh")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
