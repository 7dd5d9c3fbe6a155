// The geometry tools as a user meets them: a line drawn along a tilted horizon with the free rotation
// tool, finished with the auto crop and saved, gives a level horizon and no white corner; a crop held
// to 3:2 by dragging saves a 3:2 piece of the photo, and undo and redo give back the exact pictures.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramWindow.h"
#include "e2e/XvfbSession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
// Last: the X headers define macros (None, Bool, Status) that clash with names in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "e2e/XInput.h"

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

class GeometryToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.Ok())
            GTEST_SKIP() << "no virtual X server";
        ASSERT_TRUE(m_home.isValid());
        m_input = std::make_unique<TXInput>(m_x.Display());
        if (!m_input->Ok())
            GTEST_SKIP() << "no XTest on the virtual X server";
        m_work = m_home.path() + "/work";
        ASSERT_TRUE(QDir().mkpath(m_work));
        m_map = m_home.path() + "/widgets.txt";
        ASSERT_TRUE(WriteSettingsFile(m_home.path() + "/config/Velmora/Velmora.cfg"));
    }
    void TearDown() override { Stop(m_program); }

    // Starts the program on the photo and waits until the photo shows where it can be found.
    void Start(const QImage& photo, const QString& name)
    {
        m_photo = photo;
        const QString path = m_work + "/" + name;
        ASSERT_TRUE(photo.save(path));
        QProcessEnvironment env = m_x.Environment(m_home.path());
        env.insert("VELMORA_WIDGET_MAP", m_map);
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(VELMORA_PROGRAM, {path});
        ASSERT_TRUE(m_program.waitForStarted(10000));
        TWidgetStates states;
        ASSERT_TRUE(WaitForMap(m_map, 30000, states, [](const TWidgetStates& s) {
            return Visible(s, "Crop");
        })) << Fail("no tool buttons");
        std::optional<TPlacement> previous;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            const QImage shot = m_x.Grab();
            const QRect shown = ShownPhoto(shot);
            m_placement =
                shown.width() > 200 && shown.height() > 200 ? PlacePhoto(shot, shown, photo) : std::nullopt;
            if (m_placement && previous && m_placement->Origin == previous->Origin)
                break;
            previous = m_placement;
            QThread::msleep(300);
        }
        ASSERT_TRUE(m_placement) << Fail("the view's picture does not match the photo");
    }

    QPointF ToScreen(QPointF p) const
    {
        return m_placement->Origin + (p + QPointF(0.5, 0.5)) * m_placement->Scale;
    }

    // Radio buttons and check boxes take clicks only on their mark and text: those are clicked at the left.
    bool Click(const QString& name, bool atMark = false)
    {
        const TWidgetStates now = ReadWidgetMap(m_map);
        const auto found = now.find(name);
        if (found == now.end() || found->second.Rect.isEmpty())
            return false;
        const QRect rect = found->second.Rect;
        m_input->Click(atMark ? QPoint(rect.left() + 8, rect.center().y()) : rect.center());
        return true;
    }

    bool WaitUntil(const std::function<bool(const TWidgetStates&)>& ready, int timeoutMs = 15000)
    {
        TWidgetStates states;
        return WaitForMap(m_map, timeoutMs, states, ready);
    }

    // Save As through the keyboard; the saved picture, null when nothing came.
    QImage SaveAs(const QString& name)
    {
        const QString path = m_work + "/" + name;
        m_input->MoveTo(ToScreen({10, 10}).toPoint());
        QThread::msleep(100);
        m_input->Key(XK_S, true);
        if (!WaitUntil([](const TWidgetStates& s) { return Visible(s, "fileNameEdit"); }, 20000) ||
            !Click("fileNameEdit"))
            return {};
        m_input->Key(XK_a, true);
        m_input->Type(name);
        m_input->Key(XK_Return);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            QThread::msleep(200);
            const TWidgetStates states = ReadWidgetMap(m_map);
            if (Visible(states, "qt_msgbox_label"))
                return {};
            if (QFile::exists(path) && !Visible(states, "fileNameEdit"))
                return QImage(path).convertToFormat(QImage::Format_RGB32);
        }
        return {};
    }

    const char* Fail(const char* what)
    {
        m_x.Grab().save(ArtifactFolder() + "/geometry-" +
                        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        ".png");
        QFile::remove(ArtifactFolder() + "/geometry-widgets.txt");
        QFile::copy(m_map, ArtifactFolder() + "/geometry-widgets.txt");
        return what;
    }

    XvfbSession& m_x = XvfbSession::Instance();
    QTemporaryDir m_home;
    std::unique_ptr<TXInput> m_input;
    QString m_work;
    QString m_map;
    QProcess m_program;
    QImage m_photo;
    std::optional<TPlacement> m_placement;
};

TEST_F(GeometryToolsTest, ALineAlongATiltedHorizonLevelsItAndTheAutoCropLeavesNoWhiteCorner)
{
    const QImage photo = TiltedHorizon(900, 600);
    ASSERT_NEAR(HorizonAngle(photo), kTiltDegrees, 0.1);
    Start(photo, "horizon.png");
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
    Start(photo, "crop.png");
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
