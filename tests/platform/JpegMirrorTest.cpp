#include "platform/JpegMirror.h"

#include "platform/JpegLibrary.h"

#include "TestImages.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace platform;
using namespace testimages;

namespace {

// The file with a marker segment inserted right after its start of image.
std::vector<std::uint8_t> WithMarker(std::vector<std::uint8_t> bytes, std::uint8_t code,
                                     const std::string& data)
{
    const std::size_t length = data.size() + 2;
    std::vector<std::uint8_t> segment = {0xFF, code, static_cast<std::uint8_t>(length >> 8),
                                         static_cast<std::uint8_t>(length & 0xFF)};
    segment.insert(segment.end(), data.begin(), data.end());
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    return bytes;
}

std::vector<std::uint8_t> Pattern(int width, int height, int subsampling, int flags = 0)
{
    TQpPixelBuffer pixels;
    FillPattern(pixels, width, height);
    return EncodeJpeg(pixels, subsampling, 90, flags);
}

// A flat picture packs many rows of MCUs into each step of input the decoder is given.
std::vector<std::uint8_t> Flat(int width, int height)
{
    TQpPixelBuffer pixels;
    pixels.SetFormatAndBounds(pfBGR24, {0, 0, width, height});
    std::memset(pixels.Data, 90, static_cast<std::size_t>(pixels.Stride) * height);
    return EncodeJpeg(pixels, TJSAMP_420);
}

} // namespace

// Every sampling, heights that end inside a row of MCUs, markers before and after the JFIF header, and
// pictures long enough that rows are freed and reused: the very bytes of the whole-image transform.
TEST(JpegMirrorTest, StreamsTheBytesOfTheWholeImageMirror)
{
    const std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\0", 16);
    const struct
    {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"444", Pattern(40, 24, TJSAMP_444)},
        {"444 odd blocks wide", Pattern(56, 17, TJSAMP_444)},
        {"422", Pattern(48, 33, TJSAMP_422)},
        {"440", Pattern(32, 41, TJSAMP_440)},
        {"420", Pattern(64, 40, TJSAMP_420)},
        {"grey", Pattern(24, 13, TJSAMP_GRAY)},
        {"420 long", Pattern(2048, 600, TJSAMP_420)},
        {"420 flat", Flat(1024, 1024)},
        {"Exif first", WithMarker(Pattern(48, 32, TJSAMP_420), 0xE1, exif)},
        {"comment first", WithMarker(Pattern(48, 32, TJSAMP_422), 0xFE, "a comment")},
        {"ICC", WithMarker(Pattern(48, 32, TJSAMP_444), 0xE2, std::string("ICC_PROFILE\0\1\1abc", 17))},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> whole, streamed;
        ASSERT_TRUE(TransformJpegBytes(c.Bytes, TJpegByteTransform::FlipHorizontal, nullptr, whole))
            << c.Name;
        ASSERT_TRUE(MirrorJpegBytes(c.Bytes, streamed)) << c.Name;
        EXPECT_TRUE(streamed == whole) << c.Name << ": " << streamed.size() << " bytes, not " << whole.size();
    }
}

// Files the stream leaves to the whole-image transform, which then mirrors or refuses them as before.
TEST(JpegMirrorTest, LeavesOtherFilesToTheWholeImageTransform)
{
    const std::vector<std::uint8_t> whole = Pattern(64, 48, TJSAMP_420);
    const std::vector<std::uint8_t> cut(whole.begin(),
                                        whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    const struct
    {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool WholeImageMirrors;
    } cases[] = {
        {"progressive", Pattern(64, 48, TJSAMP_420, TJFLAG_PROGRESSIVE), true},
        {"not whole MCUs wide", Pattern(50, 48, TJSAMP_420), false},
        {"cut short", cut, false},
        {"not a JPEG", std::vector<std::uint8_t>(100, 7), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> output;
        EXPECT_FALSE(MirrorJpegBytes(c.Bytes, output)) << c.Name;
        EXPECT_EQ(c.WholeImageMirrors,
                  TransformJpegBytes(c.Bytes, TJpegByteTransform::FlipHorizontal, nullptr, output))
            << c.Name;
    }
}
