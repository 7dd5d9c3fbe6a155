// velmora-cli paste run as a separate program: a PNG with a soft matte drawn mirrored into a photo at a
// rectangle with only that rectangle changed, an item of the collection found by its name, and the
// refusals of bad arguments.

#include "CliRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(PasteCli, DrawsTheObjectIntoItsRectangleOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage photo(120, 80, QImage::Format_RGB32);
    photo.fill(qRgb(16, 32, 48));
    ASSERT_TRUE(photo.save(dir.filePath("photo.png")));
    // Opaque red on the left half, transparent on the right: mirrored, the red lands on the right.
    QImage object(20, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            object.setPixel(x, y, qRgba(220, 30, 40, x < 10 ? 255 : 0));
    ASSERT_TRUE(object.save(dir.filePath("object.png")));

    const TCliRun run =
        RunCli({"paste", dir.filePath("photo.png"), dir.filePath("object.png"), dir.filePath("out.png"),
                "--rect", "30,20,70,40", "--flip", "h", "--quality", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage out(dir.filePath("out.png"));
    ASSERT_EQ(out.size(), photo.size());
    EXPECT_EQ(out.pixel(65, 30), qRgb(220, 30, 40));
    EXPECT_EQ(out.pixel(35, 30), qRgb(16, 32, 48));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (x < 30 || x >= 70 || y < 20 || y >= 40) {
                ASSERT_EQ(out.pixel(x, y), qRgb(16, 32, 48)) << x << "," << y;
            }

    const struct
    {
        QStringList Arguments;
        const char* Says;
    } refusals[] = {
        {{"--rect", "70,20,30,40"}, "right beyond its left"},
        {{"--rect", "1,2,3"}, "four whole numbers"},
        {{"--rect", "30,20,70,40", "--rotation", "360"}, "rotation"},
        {{"--rect", "30,20,70,40", "--flip", "x"}, "--flip"},
    };
    for (const auto& refusal : refusals) {
        const TCliRun bad = RunCli(QStringList{"paste", dir.filePath("photo.png"), dir.filePath("object.png"),
                                               dir.filePath("bad.png")} +
                                   refusal.Arguments);
        EXPECT_NE(bad.exitCode, 0) << refusal.Says;
        EXPECT_TRUE(bad.errors.contains(QLatin1String(refusal.Says))) << bad.errors.toStdString();
    }
    // The collection of a data folder of the test's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const TCliRun missing =
        RunCli({"paste", dir.filePath("photo.png"), "123456", dir.filePath("bad.png"), "--rect", "0,0,5,5"});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.errors.contains(QLatin1String("no item 123456")));
}

} // namespace
