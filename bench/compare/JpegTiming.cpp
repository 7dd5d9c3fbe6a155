// velmora_jpeg_timing IN.jpg REPEATS
// Opens the JPEG REPEATS times each way and prints the fastest times in milliseconds on one line: the
// document's open (file read, header, pixels, metadata, orientation), then a plain TurboJPEG decode of
// the file's bytes into a buffer allocated for it, then the same into one buffer reused every time.

#include "model/QpGraphicsImage.h"
#include "platform/ImageCodec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <turbojpeg.h>
#include <vector>

namespace {

double Fastest(int repeats, const std::function<bool()>& action)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!action())
            return -1;
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

// Reads the file and decodes it into `pixels`, or into a fresh buffer when `pixels` is null.
bool PlainDecode(const std::string& path, unsigned char* pixels)
{
    std::vector<std::uint8_t> bytes;
    if (!platform::TImageCodec::ReadFileBytes(path, bytes))
        return false;
    std::unique_ptr<void, decltype(&tjDestroy)> handle(tjInitDecompress(), &tjDestroy);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height,
                                       &subsampling, &colorspace) != 0)
        return false;
    std::unique_ptr<unsigned char, decltype(&std::free)> fresh(nullptr, &std::free);
    if (!pixels) {
        fresh.reset(static_cast<unsigned char*>(std::malloc(std::size_t(width) * 3 * std::size_t(height))));
        pixels = fresh.get();
    }
    return pixels && tjDecompress2(handle.get(), bytes.data(), bytes.size(), pixels, width, width * 3, height,
                                   TJPF_BGR, 0) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: velmora_jpeg_timing IN.jpg REPEATS\n";
        return 2;
    }
    const std::string path = argv[1];
    const int repeats = std::max(1, std::atoi(argv[2]));
    platform::TImageInfo info;
    if (!platform::TImageCodec::ReadInfo(path, info)) {
        std::cerr << "cannot read " << path << '\n';
        return 1;
    }
    const double document = Fastest(repeats, [&] {
        TQpGraphicsImage image;
        std::int32_t format = 0;
        return image.LoadImageFile(path, format);
    });
    const double fresh = Fastest(repeats, [&] { return PlainDecode(path, nullptr); });
    std::vector<unsigned char> reused(std::size_t(info.Width) * 3 * std::size_t(info.Height));
    const double warm = Fastest(repeats, [&] { return PlainDecode(path, reused.data()); });
    if (document < 0 || fresh < 0 || warm < 0) {
        std::cerr << "cannot decode " << path << '\n';
        return 1;
    }
    std::printf("%.2f %.2f %.2f\n", document, fresh, warm);
    return 0;
}
