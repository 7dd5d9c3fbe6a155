// Opening and saving 24-megapixel photographs through the image document, side by side with a plain
// libjpeg-turbo decode, a file copy and jpegtran. The test JPEG is made at run time from a shared photo
// (12 MP scaled to 6000 x 4000, 4:2:0, quality 92); PNG and TIFF files are written from it.

#include "model/QpGraphicsImage.h"
#include "platform/ImageCodec.h"
#include "platform/JpegCodec.h"
#include "platform/JpegLibrary.h"
#include "platform/JpegMirror.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <turbojpeg.h>

using namespace platform;

namespace {

// Makes the test files once per process in a temporary folder: a 6000 x 4000 JPEG compressed with
// TurboJPEG, and a PNG and a TIFF encoded from the same pixels.
struct TFiles
{
    // QTemporaryDir removes its folder, with every file the benchmarks wrote there, when it is
    // destroyed at program exit.
    QTemporaryDir Dir;
    std::string Jpeg;
    std::string Png;
    std::string Tiff;
    // True only when the photo loaded and both the PNG and the TIFF encodes returned true; Ready
    // checks it before every benchmark.
    bool Ok = false;

    TFiles()
    {
        const QString photo = QStringLiteral(VELMORA_TESTDATA_DIR "/photos/dragonfly_12mp.jpg");
        QImage image(photo);
        // A missing photo leaves Ok false and the paths empty, so every benchmark skips.
        if (image.isNull())
            return;
        // IgnoreAspectRatio gives exactly 6000 x 4000, the size the plain decode benchmark
        // hard-codes; BGR888 matches pfBGR24 byte for byte.
        image = image.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_BGR888);
        Jpeg = Dir.filePath("photo24.jpg").toStdString();
        Png = Dir.filePath("photo24.png").toStdString();
        Tiff = Dir.filePath("photo24.tif").toStdString();
        TQpPixels pixels;
        // QImage's bytesPerLine is passed as the stride, since QImage rows may be padded.
        pixels.Init({0, 0, image.width(), image.height()}, image.bits(), pfBGR24, int(image.bytesPerLine()));
        tjhandle handle = tjInitCompress();
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // With a null buffer and size 0, TurboJPEG allocates the output itself, which is why
        // tjFree releases it; the settings are 4:2:0 subsampling, quality 92 and no flags.
        tjCompress2(handle, pixels.Data, pixels.Width, pixels.Stride, pixels.Height, TJPF_BGR, &buffer, &size,
                    TJSAMP_420, 92, 0);
        std::ofstream(Jpeg, std::ios::binary)
            .write(reinterpret_cast<const char*>(buffer), std::streamsize(size));
        tjFree(buffer);
        tjDestroy(handle);
        Ok = TImageCodec::Encode(pixels, Png, "image/png", 0) &&
             TImageCodec::Encode(pixels, Tiff, "image/tiff", 0);
    }
};

// Built on first use, which is always inside a benchmark before its timed loop, so making the
// files is never timed.
TFiles& Files()
{
    static TFiles files;
    return files;
}

// On false the benchmark has already been marked skipped; the caller must return without entering
// the loop.
bool Ready(benchmark::State& state)
{
    if (Files().Ok)
        return true;
    state.SkipWithError("shared photo missing");
    return false;
}

void BM_PlainTurboJpegDecode(benchmark::State& state)
{
    if (!Ready(state))
        return;
    std::vector<std::uint8_t> bytes;
    // The read before the loop sizes the vector, so timed reads can reuse its storage.
    TImageCodec::ReadFileBytes(Files().Jpeg, bytes);
    TQpPixelBuffer pixels;
    // The output buffer is made once, so the timing covers reading and decoding and no allocation
    // of pixels.
    pixels.SetFormatAndBounds(pfBGR24, {0, 0, 6000, 4000});
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        // Reading the file is part of opening it, as for the document.
        TImageCodec::ReadFileBytes(Files().Jpeg, bytes);
        // The decode writes straight into the buffer with its own stride, in BGR order, with no
        // flags.
        tjDecompress2(handle, bytes.data(), bytes.size(), pixels.Data, 6000, pixels.Stride, 4000, TJPF_BGR,
                      0);
        benchmark::DoNotOptimize(pixels.Data[0]);
    }
    tjDestroy(handle);
}
BENCHMARK(BM_PlainTurboJpegDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CodecOpenJpeg(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        // Codec and buffer are new each iteration, so their setup and allocation are timed along
        // with the load.
        TJpegCodec codec;
        TQpPixelBuffer pixels;
        benchmark::DoNotOptimize(codec.Load(Files().Jpeg, pixels));
    }
}
BENCHMARK(BM_CodecOpenJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DocumentOpenJpeg(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        TQpGraphicsImage image;
        std::int32_t format = 0;
        benchmark::DoNotOptimize(image.LoadImageFile(Files().Jpeg, format));
    }
}
BENCHMARK(BM_DocumentOpenJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

// What opening no longer pays: the original and the undo base get their own copies when the first edit
// of a freshly opened photograph begins.
void BM_DocumentFirstEditCopies(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // Held by pointer so that replacing it inside the paused section also destroys the previous
    // document untimed.
    std::unique_ptr<TQpGraphicsImage> image;
    for (auto _ : state) {
        state.PauseTiming();
        image = std::make_unique<TQpGraphicsImage>();
        std::int32_t format = 0;
        image->LoadImageFile(Files().Jpeg, format);
        state.ResumeTiming();
        // Only the first PrepareEdit of each freshly loaded document is timed.
        image->PrepareEdit();
    }
}
BENCHMARK(BM_DocumentFirstEditCopies)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FileCopy(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::string target = Files().Dir.filePath("copy.jpg").toStdString();
    // overwrite_existing is needed because the target exists after the first iteration; with
    // default options copy_file would throw.
    for (auto _ : state)
        std::filesystem::copy_file(Files().Jpeg, target, std::filesystem::copy_options::overwrite_existing);
}
BENCHMARK(BM_FileCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DocumentSaveUntouchedJpeg(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // Loaded once without an edit; each iteration saves the same document again at quality 80.
    TQpGraphicsImage image;
    std::int32_t format = 0;
    image.LoadImageFile(Files().Jpeg, format);
    const std::string target = Files().Dir.filePath("untouched.jpg").toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.SaveImageFile(target, kJpegFormat, 80));
}
BENCHMARK(BM_DocumentSaveUntouchedJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 40-pixel dab in the middle of the photograph, written into a document prepared for editing.
void Dab(TQpGraphicsImage& image)
{
    // The dab covers rows 1980 to 2019 and columns 2980 to 3019, centred on (3000, 2000) of the
    // 6000 x 4000 image; each fill sets the three bytes of one BGR24 pixel to 255.
    image.PrepareEdit();
    for (int y = 1980; y < 2020; ++y)
        for (int x = 2980; x < 3020; ++x)
            std::fill_n(image.CurrentPixels()->PixelPtr(x, y), 3, std::uint8_t{255});
}

void BM_DocumentSaveAfterBrushEdit(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TQpGraphicsImage image;
    std::int32_t format = 0;
    image.LoadImageFile(Files().Jpeg, format);
    // One dab before the loop, so every iteration saves the same edited document, unlike the
    // first-save benchmark below, which starts fresh each time.
    Dab(image);
    const std::string target = Files().Dir.filePath("edited.jpg").toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.SaveImageFile(target, kJpegFormat, 80));
}
BENCHMARK(BM_DocumentSaveAfterBrushEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first save of a freshly opened photograph after one dab: it reads the coefficients too.
void BM_DocumentFirstSaveAfterBrushEdit(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::string target = Files().Dir.filePath("first.jpg").toStdString();
    std::unique_ptr<TQpGraphicsImage> image;
    for (auto _ : state) {
        state.PauseTiming();
        // Loading and the dab are untimed; only the save of a document that has never been saved
        // is measured.
        image = std::make_unique<TQpGraphicsImage>();
        std::int32_t format = 0;
        image->LoadImageFile(Files().Jpeg, format);
        Dab(*image);
        state.ResumeTiming();
        benchmark::DoNotOptimize(image->SaveImageFile(target, kJpegFormat, 80));
    }
}
BENCHMARK(BM_DocumentFirstSaveAfterBrushEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading the coefficients of the whole file, which the first edited save needs.
void BM_CodecReadCoefficients(benchmark::State& state)
{
    if (!Ready(state))
        return;
    std::unique_ptr<TJpegCodec> codec;
    TQpPixelBuffer pixels;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh codec with the file loaded untimed, so the timed part is the first Block call on
        // it.
        codec = std::make_unique<TJpegCodec>();
        codec->Load(Files().Jpeg, pixels);
        state.ResumeTiming();
        benchmark::DoNotOptimize(codec->Block(0, 0, 0));
    }
}
BENCHMARK(BM_CodecReadCoefficients)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DocumentQuarterTurnJpeg(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::string target = Files().Dir.filePath("turned.jpg").toStdString();
    // Load, turn and save are all timed together in each iteration.
    for (auto _ : state) {
        TQpGraphicsImage image;
        std::int32_t format = 0;
        image.LoadImageFile(Files().Jpeg, format);
        image.RotateRight();
        benchmark::DoNotOptimize(image.SaveImageFile(target, kJpegFormat, 80));
    }
}
BENCHMARK(BM_DocumentQuarterTurnJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

// What velmora-cli rotate-right does with a JPEG: the file's coefficients turned, no pixel decoded.
void BM_FileQuarterTurnJpeg(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::string target = Files().Dir.filePath("fileturned.jpg").toStdString();
    for (auto _ : state) {
        int width = 0, height = 0;
        std::string failure;
        // A file-to-file turn; the size and a failure text come back through the last three
        // arguments.
        benchmark::DoNotOptimize(TQpGraphicsImage::TurnJpegFile(
            Files().Jpeg, target, TQpGraphicsImage::TTurn::Right, width, height, failure));
    }
}
BENCHMARK(BM_FileQuarterTurnJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

// The mirror of the file's bytes streamed through a few rows of blocks, and TurboJPEG's transform of
// the whole image, which holds every block: the same bytes either way.
void BM_StreamedMirrorBytes(benchmark::State& state)
{
    if (!Ready(state))
        return;
    std::vector<std::uint8_t> bytes, mirrored;
    TImageCodec::ReadFileBytes(Files().Jpeg, bytes);
    // Both byte vectors live outside the loop, so each iteration reuses the same output vector.
    for (auto _ : state)
        benchmark::DoNotOptimize(MirrorJpegBytes(bytes, mirrored));
}
BENCHMARK(BM_StreamedMirrorBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WholeImageMirrorBytes(benchmark::State& state)
{
    if (!Ready(state))
        return;
    std::vector<std::uint8_t> bytes, mirrored;
    TImageCodec::ReadFileBytes(Files().Jpeg, bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TransformJpegBytes(bytes, TJpegByteTransform::FlipHorizontal, nullptr, mirrored));
}
BENCHMARK(BM_WholeImageMirrorBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JpegtranRotate90(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // command -v finds jpegtran on the shell's PATH; a nonzero status skips the benchmark.
    if (std::system("command -v jpegtran > /dev/null 2>&1") != 0) {
        state.SkipWithError("jpegtran not installed (libjpeg-turbo-progs)");
        return;
    }
    // The paths are quoted so that spaces in the temporary folder do not split the shell's
    // arguments.
    const std::string command = "jpegtran -rotate 90 -outfile '" +
                                Files().Dir.filePath("jpegtran.jpg").toStdString() + "' '" + Files().Jpeg +
                                "'";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_JpegtranRotate90)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times the document opening the given file, with a new document each iteration.
void Open(benchmark::State& state, const std::string& path)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        TQpGraphicsImage image;
        std::int32_t format = 0;
        benchmark::DoNotOptimize(image.LoadImageFile(path, format));
    }
}

// The file is loaded once untimed; each iteration saves it into the temporary folder under name,
// in the given format at quality 80.
void Save(benchmark::State& state, const std::string& path, std::int32_t format, const char* name)
{
    if (!Ready(state))
        return;
    TQpGraphicsImage image;
    std::int32_t loaded = 0;
    image.LoadImageFile(path, loaded);
    const std::string target = Files().Dir.filePath(name).toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.SaveImageFile(target, format, 80));
}

// Qt's own decode of the same file, for comparison with Open.
void QtOpen(benchmark::State& state, const std::string& path)
{
    if (!Ready(state))
        return;
    for (auto _ : state) {
        QImage image(QString::fromStdString(path));
        benchmark::DoNotOptimize(image.bits());
    }
}

void QtSave(benchmark::State& state, const std::string& path, const char* name)
{
    if (!Ready(state))
        return;
    // Loaded once before timing; each iteration times only image.save, which picks the format from
    // the target's suffix.
    const QImage image(QString::fromStdString(path));
    const QString target = Files().Dir.filePath(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.save(target));
}

void BM_QtSavePng(benchmark::State& state)
{
    // Files().Png is read before Ready runs; when the files are not ready the path is empty, but
    // QtSave skips before using it.
    QtSave(state, Files().Png, "qt.png");
}
void BM_QtSaveTiff(benchmark::State& state)
{
    QtSave(state, Files().Tiff, "qt.tif");
}
// Qt's saves of the PNG and TIFF, registered before the document's benchmarks for the same
// formats.
BENCHMARK(BM_QtSavePng)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QtSaveTiff)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DocumentOpenPng(benchmark::State& state)
{
    Open(state, Files().Png);
}
void BM_QtOpenPng(benchmark::State& state)
{
    QtOpen(state, Files().Png);
}
void BM_DocumentSavePng(benchmark::State& state)
{
    Save(state, Files().Png, kPngFormat, "saved.png");
}
void BM_DocumentOpenTiff(benchmark::State& state)
{
    Open(state, Files().Tiff);
}
void BM_QtOpenTiff(benchmark::State& state)
{
    QtOpen(state, Files().Tiff);
}
void BM_DocumentSaveTiff(benchmark::State& state)
{
    Save(state, Files().Tiff, kTiffFormat, "saved.tif");
}
// Document and Qt open and save of the PNG and TIFF, two iterations each.
BENCHMARK(BM_DocumentOpenPng)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QtOpenPng)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DocumentSavePng)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DocumentOpenTiff)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QtOpenTiff)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DocumentSaveTiff)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
