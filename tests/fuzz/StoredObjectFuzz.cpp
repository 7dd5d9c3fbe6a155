// Feeds arbitrary bytes to the readers of the stored-objects collection as files in an objects folder
// would reach them: the thumbnail, the compressed alpha matte alone and with a picture beside it, and a
// PNG as an imported picture. The first byte picks the reader; every pixel the paste tool would draw
// is then read.
#include "FuzzSupport.h"
#include "imaging/AlphaChanal.h"
#include "imaging/BGRWithAlpha.h"
#include "imaging/Thumbnail.h"
#include "imaging/ThumbnailFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void ReadObject(const TBGRWithAlpha& object)
{
    volatile std::uint32_t sink = 0;
    for (int x = -1; x <= object.Width(); x += std::max(1, object.Width() / 16))
        for (int y = -1; y <= object.Height(); y += std::max(1, object.Height() / 16))
            sink = sink + object.Pixel(x, y).second + object.Sample(x + 0.5, y + 0.25, 2, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = (fuzz::UseExactPageAllocator(), true);
    (void)once;
    if (size < 1)
        return 0;
    const std::uint8_t reader = data[0] % 4;
    ++data;
    --size;
    switch (reader) {
    case 0: {
        fuzz::TInputFile file("000001.tmb");
        file.Write(data, size);
        const TThumbnail thumbnail = TThumbnail::CreateFromFile(file.Folder(), "000001");
        volatile std::uint32_t sink = 0;
        for (int x = 0; x < TThumbnail::kSize; ++x)
            for (int y = 0; y < TThumbnail::kSize; ++y)
                sink = sink + thumbnail.PixelAt(x, y);
        break;
    }
    case 1: {
        TAlphaChanal channel;
        channel.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
        fuzz::TInputFile file("000001.alp");
        channel.LoadCompressed(file.Write(data, size));
        break;
    }
    case 2: {
        // The first two bytes say where the matte ends and the picture begins.
        const std::size_t split = size < 2 ? 0 : std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
        const std::uint8_t* rest = data + (size < 2 ? size : 2);
        fuzz::TInputFile matte("000001.alp");
        matte.Write(rest, split);
        fuzz::TInputFile picture("000001.jpg");
        picture.Write(rest + split, size - std::min<std::size_t>(size, 2) - split);
        TBGRWithAlpha object;
        object.LoadCutout(matte.Folder(), "000001");
        ReadObject(object);
        break;
    }
    default: {
        fuzz::TInputFile file("000001.png");
        file.Write(data, size);
        TBGRWithAlpha object;
        object.LoadPicture(file.Folder(), "000001");
        ReadObject(object);
        break;
    }
    }
    return 0;
}
