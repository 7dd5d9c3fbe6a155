// A JPEG turned or flipped from file to file without its pixels must come out byte for byte as the
// document writes it after loading, turning and saving; where the document would need pixels, nothing
// is written and the caller is sent its way.

#include "model/QpGraphicsImage.h"

#include "platform/ImageMetadata.h"
#include "platform/TestImages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using namespace testimages;

namespace {

using TTurn = TQpGraphicsImage::TTurn;
using TFileTurn = TQpGraphicsImage::TFileTurn;

// Maps each turn onto the document method that makes the same change, so that the document path
// and the file path can be compared turn by turn. Mirror is a horizontal flip and Flip is a
// vertical one.
bool DocumentTurn(TQpGraphicsImage& image, TTurn turn)
{
    switch (turn) {
    case TTurn::Left:
        return image.RotateLeft();
    case TTurn::Right:
        return image.RotateRight();
    case TTurn::Mirror:
        return image.FlipHorizontal();
    case TTurn::Flip:
        return image.FlipVertical();
    }
    // This line is reached only for a turn value outside the four cases. It returns false, so the
    // caller's assertion fails rather than the comparison passing silently.
    return false;
}

} // namespace

TEST(JpegFileTurnTest, WritesWhatTheDocumentWritesOrLeavesTheFileToIt)
{
    QTemporaryDir dir;
    // All paths live in the temporary directory, which QTemporaryDir removes when it goes out of
    // scope at the end of the test.
    const auto path = [&dir](const char* name) { return dir.filePath(name).toStdString(); };
    const struct
    {
        // Orientation, and the width and height tags, reach the file only when Metadata is true.
        // Otherwise the JPEG carries no Exif items at all.
        int Width, Height, Orientation;
        bool Metadata;
        TFileTurn Expected; // for every turn but where the width alone cuts through blocks
    } cases[] = {
        {160, 96, 1, true, TFileTurn::Done},         {160, 96, 1, false, TFileTurn::Done},
        {160, 96, 6, true, TFileTurn::Done},         {160, 96, 3, true, TFileTurn::Done},
        {160, 96, 8, true, TFileTurn::Done},         {150, 100, 1, true, TFileTurn::NeedsPixels},
        {150, 100, 6, true, TFileTurn::NeedsPixels}, {150, 96, 1, true, TFileTurn::Done},
    };
    // Every case is run with all four turns. in.jpg is rebuilt from scratch each time, so one
    // turn's output never feeds the next.
    for (const auto& c : cases)
        for (TTurn turn : {TTurn::Left, TTurn::Right, TTurn::Mirror, TTurn::Flip}) {
            SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " orientation " << c.Orientation
                                            << " turn " << static_cast<int>(turn));
            TQpPixelBuffer pixels;
            FillPattern(pixels, c.Width, c.Height);
            // The picture is encoded with 4:2:0 sampling, so each MCU is 16x16 pixels. Sizes 160
            // and 96 are whole MCUs, while 150 and 100 are not.
            WriteFile(path("in.jpg"), EncodeJpeg(pixels, TJSAMP_420));
            if (c.Metadata) {
                TQpCustomProperties items;
                // The length of 6 counts the five letters plus the terminating null that is
                // written out explicitly.
                items.SetItem(kTagMake, kTypeAscii, 6, "Maker\0");
                TImageMetadata::SetShortOrLong(items, kTagOrientation,
                                               static_cast<std::uint32_t>(c.Orientation));
                TImageMetadata::SetShortOrLong(items, kTagPixelXDimension,
                                               static_cast<std::uint32_t>(c.Width));
                TImageMetadata::SetShortOrLong(items, kTagPixelYDimension,
                                               static_cast<std::uint32_t>(c.Height));
                ASSERT_TRUE(TImageMetadata::WriteFile(path("in.jpg"), items));
            }
            TQpGraphicsImage document;
            std::int32_t format = 0;
            ASSERT_TRUE(document.LoadImageFile(path("in.jpg"), format));
            ASSERT_TRUE(DocumentTurn(document, turn));
            ASSERT_TRUE(document.SaveImageFile(path("document.jpg"), kJpegFormat, 80));

            // The old output is removed first, so the existence check below sees only what this
            // call wrote and not a file left by an earlier turn.
            QFile::remove(dir.filePath("file.jpg"));
            int width = 0, height = 0;
            std::string failure;
            const TFileTurn result = TQpGraphicsImage::TurnJpegFile(path("in.jpg"), path("file.jpg"), turn,
                                                                    width, height, failure);
            // 150 wide cuts through blocks only when the width is what a turn moves to an edge.
            const bool cutsWidth = c.Width % 16 != 0 && (turn == TTurn::Left || turn == TTurn::Mirror);
            // For 150x96, 150 % 16 is 6, so Left and Mirror expect NeedsPixels while Right and
            // Flip expect Done. Every other size uses the table's value for all four turns.
            const TFileTurn expected = c.Width == 150 && c.Height == 96
                                           ? (cutsWidth ? TFileTurn::NeedsPixels : TFileTurn::Done)
                                           : c.Expected;
            ASSERT_EQ(expected, result);
            if (result == TFileTurn::NeedsPixels) {
                EXPECT_FALSE(QFile::exists(dir.filePath("file.jpg")));
                continue;
            }
            // The dimensions reported by the file turn must match those the document holds after
            // its own turn.
            EXPECT_EQ(document.Width(), width);
            EXPECT_EQ(document.Height(), height);
            EXPECT_EQ(ReadFile(path("document.jpg")), ReadFile(path("file.jpg")));
        }
}
