// The geometry tools as a user meets them: a line drawn along a tilted horizon with the free rotation
// tool, finished with the auto crop and saved, gives a level horizon and no white corner; a crop held
// to 3:2 by dragging saves a 3:2 piece of the photo, and undo and redo give back the exact pictures.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramTest.h"
#include <numbers>
#include <random>

namespace {

using namespace e2e;

constexpr double kTiltDegrees = 3.5;
constexpr QRgb kSky = 0x6EA0DC;
constexpr QRgb kGround = 0x3C6428;

// A landscape whose horizon falls by kTiltDegrees to the right through the centre, with a little
// grain so that it looks and compresses like a photo.
QImage TiltedHorizon(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    const double slope = std::tan(kTiltDegrees * std::numbers::pi / 180);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double horizon = height / 2.0 + slope * (x - width / 2.0);
            const QRgb base = y + 0.5 < horizon ? kSky : kGround;
            const int g = grain(random);
            image.setPixel(x, y,
                           qRgb(std::clamp(qRed(base) + g, 0, 255), std::clamp(qGreen(base) + g, 0, 255),
                                std::clamp(qBlue(base) + g, 0, 255)));
        }
    return image;
}

bool IsGround(QRgb pixel)
{
    return qBlue(pixel) < 120 && qGreen(pixel) > qBlue(pixel);
}

// The horizon's angle in degrees (positive falling to the right), fitted through the first ground row
// of every tenth column.
double HorizonAngle(const QImage& image)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int x = 5; x < image.width() - 5; x += 10) {
        int y = 0;
        while (y < image.height() && !IsGround(image.pixel(x, y)))
            ++y;
        if (y == 0 || y == image.height())
            continue;
        n += 1;
        sx += x;
        sy += y;
        sxx += double(x) * x;
        sxy += double(x) * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return std::atan(slope) * 180 / std::numbers::pi;
}

class GeometryToolsTest : public TProgramTest
{
};

TEST_F(GeometryToolsTest, ALineAlongATiltedHorizonLevelsItAndTheAutoCropLeavesNoWhiteCorner)
{
    const QImage photo = TiltedHorizon(900, 600);
    ASSERT_NEAR(HorizonAngle(photo), kTiltDegrees, 0.1);
    Start(photo, "horizon.png", "Crop");
    ASSERT_TRUE(Click("Rotation3")) << Fail("no free rotation button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "AutoCropTBXCheckBox"); }))
        << Fail("the rotation frame did not come");
    ASSERT_TRUE(Click("AutoCropTBXCheckBox", true));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Checked(s, "AutoCropTBXCheckBox"); }));

    // Along the horizon from one side of the photo to the other.
    const double slope = std::tan(kTiltDegrees * std::numbers::pi / 180);
    auto horizon = [&](double x) { return QPointF(x, 300 + slope * (x - 450)); };
    m_input->Drag(ToScreen(horizon(60)), ToScreen(horizon(840)));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "FinishingTBXButton"); }))
        << Fail("the line started no rotation");
    m_x.Grab().save(ArtifactFolder() + "/rotation-preview.png");
    ASSERT_TRUE(Click("FinishingTBXButton"));
    ASSERT_TRUE(WaitUntil(
        [](const TWidgetStates& s) {
            return Visible(s, "FinishingTBXButton") && !Usable(s, "FinishingTBXButton");
        },
        60000))
        << Fail("Finishing did not end");

    const QImage saved = SaveAs("level.png");
    ASSERT_FALSE(saved.isNull()) << Fail("nothing saved");
    m_x.Grab().save(ArtifactFolder() + "/rotation-finished.png");
    EXPECT_NEAR(HorizonAngle(saved), 0, 0.2);
    EXPECT_LT(saved.width(), 900);
    EXPECT_GT(saved.width(), 700);
    int white = 0;
    for (int x = 0; x < saved.width(); ++x)
        for (const int y : {0, saved.height() - 1})
            white += (saved.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    for (int y = 0; y < saved.height(); ++y)
        for (const int x : {0, saved.width() - 1})
            white += (saved.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_EQ(white, 0) << "an uncovered corner survived the auto crop";
}

TEST_F(GeometryToolsTest, ACropHeldToThreeByTwoSavesThatPieceAndUndoRedoGiveTheExactPictures)
{
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            photo.setPixel(x, y, qRgb((x * 5) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
    Start(photo, "crop.png", "Crop");
    ASSERT_TRUE(Click("Crop")) << Fail("no crop button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "rbFoto"); }))
        << Fail("no crop frame");
    ASSERT_TRUE(Click("rbFoto", true));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "cmbFoto"); }))
        << Fail("no print formats");
    // The seventh print format is 3x2: open the list and step down to it.
    ASSERT_TRUE(Click("cmbFoto"));
    QThread::msleep(300);
    for (int i = 0; i < 6; ++i)
        m_input->Key(XK_Down);
    m_input->Key(XK_Return);
    QThread::msleep(300);

    m_input->Drag(ToScreen({60, 50}), ToScreen({360, 260}));
    QThread::msleep(300);
    m_input->Click(ToScreen({500, 350}).toPoint()); // outside the rectangle: crop
    QThread::msleep(500);
    const QImage cropped = SaveAs("cropped.png");
    ASSERT_FALSE(cropped.isNull()) << Fail("nothing saved after the crop");
    EXPECT_EQ(cropped.width() * 2, cropped.height() * 3) << cropped.width() << " x " << cropped.height();
    EXPECT_EQ(cropped.height() % 2, 0);
    EXPECT_NEAR(cropped.height(), 210, 8);
    // The piece is the photo's own pixels at the press point.
    bool found = false;
    for (int dy = -4; dy <= 4 && !found; ++dy)
        for (int dx = -4; dx <= 4 && !found; ++dx)
            found = photo.copy(60 + dx, 50 + dy, cropped.width(), cropped.height()) == cropped;
    EXPECT_TRUE(found) << "the saved piece is not the photo's pixels";

    // The closed dialog leaves the main window without the keyboard: a click on the frame's title gives
    // it back without touching the picture.
    ASSERT_TRUE(Click("TitleLabel"));
    m_input->Key(XK_z, true);
    QThread::msleep(300);
    const QImage undone = SaveAs("undone.png");
    ASSERT_FALSE(undone.isNull()) << Fail("nothing saved after undo");
    EXPECT_EQ(undone, photo) << "undo did not give back the whole photo";
    ASSERT_TRUE(Click("TitleLabel"));
    m_input->Key(XK_y, true);
    QThread::msleep(300);
    EXPECT_EQ(SaveAs("redone.png"), cropped) << "redo did not crop again";
}

} // namespace

#endif
