// The retouching tools as a user meets them: a blemish removed with the hand inpainting tool by two
// clicks changes only the target square; an object cut out of one photo and stored, then placed into
// another photo with the paste tool by a drag, shows where it was dropped with its matte's soft edge
// blended, and nothing else of the photo changes.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramTest.h"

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

constexpr QRgb kDisc = 0xC8141E;

class RetouchToolsTest : public TProgramTest
{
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
    Start(photo, "blemish.png", "Paste");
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

TEST_F(RetouchToolsTest, AnObjectCutOutAndStoredIsPastedIntoAnotherPhotoWhereItWasDragged)
{
    // Photo one: a red disc of radius 50 at (300, 200) on the smooth photo.
    QImage first = SmoothPhoto();
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            if ((x - 300) * (x - 300) + (y - 200) * (y - 200) <= 50 * 50)
                first.setPixel(x, y, kDisc);
    Start(first, "disc.png", "Paste");
    ASSERT_TRUE(Click("RegimeFullTBXButton")) << Fail("no Full regime button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Checked(s, "RegimeFullTBXButton"); }));
    ASSERT_TRUE(Click("AreaObjectTBXButton"));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Checked(s, "AreaObjectTBXButton"); }));
    m_input->Drag(ToScreen({270, 200}), ToScreen({330, 200}));
    m_input->Drag(ToScreen({300, 170}), ToScreen({300, 230}));
    ASSERT_TRUE(Click("AreaBGTBXButton"));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Checked(s, "AreaBGTBXButton"); }));
    for (const auto& [from, to] : {std::pair<QPointF, QPointF>{{200, 100}, {400, 100}},
                                   {{200, 300}, {400, 300}},
                                   {{200, 100}, {200, 300}},
                                   {{400, 100}, {400, 300}}})
        m_input->Drag(ToScreen(from), ToScreen(to));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "SeparateTBXButton"); }))
        << Fail("Separate stays disabled after the strokes");
    ASSERT_TRUE(Click("SeparateTBXButton"));
    ASSERT_TRUE(WaitUntil(
        [](const TWidgetStates& s) {
            return !Visible(s, "AbortTBXButton") && Usable(s, "SeparateTBXButton") &&
                   Usable(s, "RegimeEffectTBXButton");
        },
        120000))
        << Fail("the separation did not end");
    // The click may come while the end of the run still repaints; it is repeated until it takes.
    bool effect = false;
    for (int attempt = 0; attempt < 3 && !effect; ++attempt) {
        QThread::msleep(300);
        ASSERT_TRUE(Click("RegimeEffectTBXButton"));
        effect = WaitUntil(
            [](const TWidgetStates& s) {
                return Checked(s, "RegimeEffectTBXButton") && Usable(s, "StoreTBXButton");
            },
            5000);
    }
    ASSERT_TRUE(effect) << Fail("nothing to store");
    ASSERT_TRUE(Click("StoreTBXButton"));
    const QString collection = m_home.path() + "/data/Velmora/";
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && !QFile::exists(collection + "000001.alp"))
        QThread::msleep(200);
    ASSERT_TRUE(QFile::exists(collection + "000001.jpg")) << Fail("Store wrote no item");

    // Photo two, in a new start of the program; the first one's kept copy is not offered again.
    Stop(m_program);
    QDir(m_home.path() + "/state").removeRecursively();
    QFile::remove(m_map);
    const QImage photo = SmoothPhoto();
    Start(photo, "scene.png", "Paste");
    ASSERT_TRUE(Click("Paste")) << Fail("no paste button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "DeleteButton"); }))
        << Fail("the paste tool has no stored object");

    m_input->Drag(ToScreen({100, 100}), ToScreen({219, 219}));
    QThread::msleep(300);
    m_x.Grab().save(ArtifactFolder() + "/retouch-placed.png");
    m_input->Click(ToScreen({500, 350}).toPoint()); // outside the placement: commit
    QThread::msleep(500);

    const QImage saved = SaveAs("pasted.png");
    ASSERT_FALSE(saved.isNull()) << Fail("nothing saved");
    const QRect changed = Changed(saved, photo);
    ASSERT_FALSE(changed.isEmpty()) << Fail("nothing was pasted");
    // Inside the dragged square, give or take the pixel the pointer landed on at each end.
    EXPECT_TRUE(QRect(98, 98, 124, 124).contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    EXPECT_GE(changed.width(), 100);
    // The disc's middle is the disc (through JPEG), its bounding square's corners stay the photo.
    const QRgb middle = saved.pixel(160, 160);
    EXPECT_NEAR(qRed(middle), qRed(kDisc), 16);
    EXPECT_NEAR(qGreen(middle), qGreen(kDisc), 16);
    EXPECT_EQ(saved.pixel(103, 103), photo.pixel(103, 103));
    // Along the middle row the matte's soft edge gives colours between the photo's and the disc's.
    int between = 0;
    for (int x = 100; x < 160; ++x) {
        const int red = qRed(saved.pixel(x, 160));
        between += red > qRed(photo.pixel(x, 160)) + 10 && red < qRed(kDisc) - 20 ? 1 : 0;
    }
    EXPECT_GE(between, 1) << "no blended edge";
}

} // namespace

#endif
