// A lesson recorded with the demo editor from a user's real pointer actions plays back, as a macro, to
// the very pixels the user made.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramTest.h"

namespace {

using namespace e2e;

QImage BlemishedPhoto()
{
    QImage image(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixel(x, y, qRgb(60 + x / 5, 70 + y / 4, 110 + ((x / 40 + y / 40) % 2) * 6));
    for (int y = 147; y < 153; ++y)
        for (int x = 147; x < 153; ++x)
            image.setPixel(x, y, qRgb(10, 10, 10));
    return image;
}

class DemoRecordTest : public TProgramTest
{
};

TEST_F(DemoRecordTest, RecordedLessonPlaysBackToTheSamePixels)
{
    const QImage photo = BlemishedPhoto();
    Start(photo, "blemish.png", "Paste");
    // A click on a button gives the main window the keyboard, as there is no window manager to do it.
    ASSERT_TRUE(Click("HandInpainting")) << Fail("no inpainting button");
    QThread::msleep(300);
    m_input->Key(XK_D, true); // Ctrl+Shift+D: the demo editor
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "RecordAction"); }))
        << Fail("no demo editor");
    ASSERT_TRUE(Click("ShowMessagesAction"));
    ASSERT_TRUE(Click("RecordAction"));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "StopAction"); }))
        << Fail("the recording did not start");

    // The user's own actions: the hand inpainting tool, a target and a source clicked on the photo.
    ASSERT_TRUE(Click("Separation"));
    QThread::msleep(300);
    ASSERT_TRUE(Click("HandInpainting"));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "AutoReflectionTBXCheckBox"); }))
        << Fail("the inpainting frame did not come");
    m_input->Click(ToScreen({150, 150}).toPoint());
    QThread::msleep(300);
    for (int x = 155; x <= 200; x += 5) {
        m_input->MoveTo(ToScreen({double(x), 150}).toPoint());
        QThread::msleep(30);
    }
    m_input->Click(ToScreen({200, 150}).toPoint());
    QThread::msleep(300);
    ASSERT_TRUE(Click("StopAction"));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "RecordAction"); }));
    ASSERT_TRUE(Click("HandInpainting")); // the keyboard back to the main window
    const QImage made = SaveAs("made.png");
    ASSERT_FALSE(made.isNull()) << Fail("the user's result was not saved");
    ASSERT_NE(made, photo.convertToFormat(QImage::Format_RGB32)) << "the user's actions changed nothing";

    // The editor's Save As, typed into its file dialog.
    const QString lesson = m_work + "/lesson.dsc";
    ASSERT_TRUE(Click("SaveAsAction"));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Visible(s, "fileNameEdit"); }))
        << Fail("no save dialog in the editor");
    ASSERT_TRUE(Click("fileNameEdit"));
    m_input->Key(XK_a, true);
    m_input->Type(lesson);
    m_input->Key(XK_Return);
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(lesson) && timer.elapsed() < 20000)
        QThread::msleep(100);
    ASSERT_TRUE(QFile::exists(lesson)) << Fail("the lesson was not saved");
    Stop(m_program);

    QProcess replay;
    replay.setProcessEnvironment(m_x.Environment(m_home.path()));
    replay.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString replayed = m_work + "/replayed.png";
    replay.start(VELMORA_PROGRAM, {"--play", lesson, "--save", replayed, m_work + "/blemish.png"});
    ASSERT_TRUE(replay.waitForFinished(120000)) << "the recorded lesson did not end";
    EXPECT_EQ(replay.exitCode(), 0);
    EXPECT_EQ(QImage(replayed).convertToFormat(QImage::Format_RGB32), made)
        << "the recorded lesson made other pixels";
}

} // namespace

#endif
