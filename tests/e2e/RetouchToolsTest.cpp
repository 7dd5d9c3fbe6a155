// The retouching tools as a user meets them: a blemish removed with the hand inpainting tool by two
// clicks changes only the target square; a stored object placed with the paste tool by a drag shows
// where it was dropped, its matte's soft edge blended, and nothing else of the photo changes.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramWindow.h"
#include "e2e/XvfbSession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
// Last: the X headers define macros (None, Bool, Status) that clash with names in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "e2e/XInput.h"

namespace {

using namespace e2e;

// A smooth photo with a little structure, so that the view's picture can be found on the screen.
QImage SmoothPhoto()
{
    QImage image(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixel(x, y, qRgb(60 + x / 5, 70 + y / 4, 110 + ((x / 40 + y / 40) % 2) * 6));
    return image;
}

// The stored object: 60 x 40 red, its left 12 columns fading in.
constexpr int kObjectWidth = 60;
constexpr int kObjectHeight = 40;
constexpr QRgb kObjectColor = 0xDC1E28;

bool SeedCollection(const QString& folder)
{
    QDir().mkpath(folder);
    QImage object(kObjectWidth, kObjectHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kObjectHeight; ++y)
        for (int x = 0; x < kObjectWidth; ++x)
            object.setPixel(x, y, (kObjectColor & 0xFFFFFF) | QRgb(x < 12 ? x * 255 / 12 : 255) << 24);
    if (!object.save(folder + "/000001.png"))
        return false;
    // An imported picture's thumbnail: kind 2, 72 x 72, red, green, blue column by column.
    QByteArray thumbnail;
    thumbnail.append(char(2)).append(char(72)).append(char(72));
    for (int i = 0; i < 72 * 72; ++i)
        thumbnail.append(char(qRed(kObjectColor)))
            .append(char(qGreen(kObjectColor)))
            .append(char(qBlue(kObjectColor)));
    QFile file(folder + "/000001.tmb");
    return file.open(QIODevice::WriteOnly) && file.write(thumbnail) == thumbnail.size();
}

class RetouchToolsTest : public ::testing::Test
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

    void Start(const QImage& photo, const QString& name)
    {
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
            return Visible(s, "Paste");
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

    bool Click(const QString& name)
    {
        const TWidgetStates now = ReadWidgetMap(m_map);
        const auto found = now.find(name);
        if (found == now.end() || found->second.Rect.isEmpty())
            return false;
        m_input->Click(found->second.Rect.center());
        return true;
    }

    bool WaitUntil(const std::function<bool(const TWidgetStates&)>& ready, int timeoutMs = 15000)
    {
        TWidgetStates states;
        return WaitForMap(m_map, timeoutMs, states, ready);
    }

    QImage SaveAs(const QString& name)
    {
        const QString path = m_work + "/" + name;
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
        m_x.Grab().save(ArtifactFolder() + "/retouch-" +
                        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        ".png");
        return what;
    }

    XvfbSession& m_x = XvfbSession::Instance();
    QTemporaryDir m_home;
    std::unique_ptr<TXInput> m_input;
    QString m_work;
    QString m_map;
    QProcess m_program;
    std::optional<TPlacement> m_placement;
};

// The bounding box of the pixels where two pictures differ; empty when none does.
QRect Changed(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(RetouchToolsTest, TwoClicksRemoveABlemishAndChangeOnlyTheTargetSquare)
{
    QImage photo = SmoothPhoto();
    for (int y = 197; y < 203; ++y)
        for (int x = 297; x < 303; ++x)
            photo.setPixel(x, y, qRgb(10, 10, 10));
    Start(photo, "blemish.png");
    ASSERT_TRUE(Click("HandInpainting")) << Fail("no inpainting button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "AutoReflectionTBXCheckBox"); }))
        << Fail("the inpainting frame did not come");

    m_input->Click(ToScreen({300, 200}).toPoint());
    QThread::msleep(300);
    // The source a little to the right, over the smooth photo; moves follow it live.
    for (int x = 305; x <= 360; x += 5) {
        m_input->MoveTo(ToScreen({double(x), 200}).toPoint());
        QThread::msleep(30);
    }
    m_input->Click(ToScreen({360, 200}).toPoint());
    QThread::msleep(300);
    m_x.Grab().save(ArtifactFolder() + "/retouch-inpainted.png");

    const QImage saved = SaveAs("repaired.png");
    ASSERT_FALSE(saved.isNull()) << Fail("nothing saved");
    const QRect changed = Changed(saved, photo);
    ASSERT_FALSE(changed.isEmpty()) << "nothing was repaired";
    // The size-25 square around the clicked pixel, give or take the pixel the pointer landed on.
    EXPECT_TRUE(QRect(285, 185, 29, 29).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    const QRgb repaired = saved.pixel(300, 200);
    EXPECT_GT(qRed(repaired), 80) << "the blemish is still there";
    EXPECT_GT(qGreen(repaired), 90);
}

TEST_F(RetouchToolsTest, AStoredObjectDraggedOntoThePhotoIsSavedWhereItWasPlaced)
{
    ASSERT_TRUE(SeedCollection(m_home.path() + "/data/Velmora"));
    const QImage photo = SmoothPhoto();
    Start(photo, "scene.png");
    ASSERT_TRUE(Click("Paste")) << Fail("no paste button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "DrawGrid"); }))
        << Fail("the paste frame did not come");

    m_input->Drag(ToScreen({100, 100}), ToScreen({219, 179}));
    QThread::msleep(300);
    m_x.Grab().save(ArtifactFolder() + "/retouch-placed.png");
    m_input->Click(ToScreen({500, 350}).toPoint()); // outside the placement: commit
    QThread::msleep(500);

    const QImage saved = SaveAs("pasted.png");
    ASSERT_FALSE(saved.isNull()) << Fail("nothing saved");
    const QRect changed = Changed(saved, photo);
    ASSERT_FALSE(changed.isEmpty()) << Fail("nothing was pasted");
    // The drag's rectangle, give or take the pixel the pointer landed on at each end.
    EXPECT_TRUE(QRect(98, 98, 124, 84).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    EXPECT_GE(changed.width(), 115);
    EXPECT_EQ(saved.pixel(180, 140) & 0xFFFFFF, kObjectColor) << "the opaque part is the object's colour";
    // The soft edge on the left lies between the photo and the object.
    const QRgb soft = saved.pixel(changed.left() + 10, 140);
    EXPECT_GT(qRed(soft), qRed(photo.pixel(changed.left() + 10, 140)));
    EXPECT_LT(qRed(soft), qRed(kObjectColor));
}

} // namespace

#endif
