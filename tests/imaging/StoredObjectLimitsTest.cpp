// A damaged or hostile alpha file stops inflating at the length its header's size allows: a zlib bomb
// behind a one-pixel header gives the empty channel instead of a gigabyte of text.

#include "imaging/AlphaChanal.h"
#include "imaging/ThumbnailFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

bool WriteCompressed(const std::string& path, const std::string& text)
{
    const auto packed = CompressBytes(text);
    return packed && WriteFileReplacing(path, packed->data(), packed->size());
}

TEST(StoredObjectLimits, AlphaTextLongerThanItsHeaderAllowsIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("bomb.alp")).toStdString();

    // 64 MiB of blanks after the one value: inflating it whole is what the header's size forbids.
    ASSERT_TRUE(WriteCompressed(path, "1\r\n1\r\n1\r\n255 " + std::string(std::size_t(64) << 20, ' ')));
    TAlphaChanal channel;
    EXPECT_FALSE(channel.LoadCompressed(path));
    EXPECT_EQ(channel.Width(), 0);

    // A huge size in the header is refused before anything is inflated.
    ASSERT_TRUE(WriteCompressed(path, "1\r\n32767\r\n32767\r\n"));
    EXPECT_FALSE(channel.LoadCompressed(path));

    // The same channel written the program's way still reads.
    ASSERT_TRUE(WriteCompressed(path, "2\r\n0\r\n0\r\n2\r\n1\r\n255 \r\n7 \r\n"));
    ASSERT_TRUE(channel.LoadCompressed(path));
    EXPECT_EQ(channel.Width(), 2);
    EXPECT_EQ(channel.Value(1, 0), 7);

    EXPECT_EQ(DecompressPrefix(*CompressBytes("abcdef"), 3), "abc");
    EXPECT_EQ(DecompressPrefix(*CompressBytes("ab"), 10), "ab");
    EXPECT_EQ(DecompressPrefix({1, 2, 3}, 10), "");
}

} // namespace
