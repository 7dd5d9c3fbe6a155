// Demonstrations played by the real program as command-line macros: the real pointer glides to the
// separation tool's controls, paints the marks and presses the buttons, and the saved result is checked
// in pixels; a demonstration stopped by its key leaves no button held.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramWindow.h"
#include "e2e/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
// Last: the X headers define macros (None, Bool, Status) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "e2e/XInput.h"

namespace {

using namespace e2e;

// A red ball on a shaded grey ground.
QImage BallPhoto()
{
    // Channels run 110 to 129 red (x/20 reaches 19) and 120 to 134 green (y/20 reaches 14) with
    // blue fixed at 115, so no ground pixel equals the ball's red or the key colour.
    QImage photo(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(110 + x / 20, 120 + y / 20, 115));
    QPainter painter(&photo);
    // Without antialiasing the ball's edge has no blended pixels, only ball red or ground.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(210, 30, 25));
    // The ball is centred at 200,150 with radius 70, and the test checks inside radius 60 and
    // outside radius 80, leaving 10 pixels either side of the edge to the segmentation.
    painter.drawEllipse(QPoint(200, 150), 70, 70);
    return photo;
}

// The background colour the lesson chooses, as a script colour value (red in the low byte).
constexpr QRgb kKeyColor = qRgb(0x20, 0xFF, 0xA0);

// The object mark is one drag across the ball's middle and the background a rectangle 15 pixels
// inside the 400x300 photo; 10551072 is 0xA0FF20, kKeyColor with red in the low byte.
const char kCutoutLesson[] = R"([Info]
Title=Cut out the ball
[Script]
Pause 0.3
MouseSpeed 25
MouseClick Separation
Separation
MouseClick SeparationRegimeFull
MouseClick SeparationObject
MouseCurvedMove Image, 170, 150
MouseDrag Image, 230, 150
MouseClick SeparationBackground
MouseCurvedMove Image, 15, 15
MouseDrag Image, 385, 15
MouseDrag Image, 385, 285
MouseDrag Image, 15, 285
MouseDrag Image, 15, 15
MouseClick SeparationSeparate
Message "Choose how the background looks", 0.3
MouseClick SeparationRegimeEffect
SeparationBackgroundEffect 0
SeparationBackgroundColor 10551072
MouseClick SeparationDone
Pause 0.3
)";

// MouseSpeed 1 makes the drag across the photo slow, so a button is held long enough for the test
// to press Esc during it; the Message after it is never reached.
const char kLongDrag[] = R"([Script]
MouseSpeed 25
MouseClick Separation
MouseCurvedMove Image, 20, 20
MouseSpeed 1
MouseDrag Image, 380, 280
Message "never reached"
)";

class DemoPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.Ok())
            GTEST_SKIP() << "no virtual X server";
        // A connection of the test's own, used only to query the pointer's buttons; TearDown
        // closes it.
        m_display = XOpenDisplay(m_x.Display().toLocal8Bit().constData());
        ASSERT_NE(m_display, nullptr);
        ASSERT_TRUE(m_home.isValid());
        m_work = m_home.path() + "/work";
        ASSERT_TRUE(QDir().mkpath(m_work));
        ASSERT_TRUE(WriteSettingsFile(m_home.path() + "/config/Velmora/Velmora.cfg"));
        ASSERT_TRUE(BallPhoto().save(m_work + "/ball.png"));
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp skips or fails, which is why the display may still be
        // null here.
        Stop(m_program);
        if (m_display)
            XCloseDisplay(m_display);
    }

    void Play(const char* script, const QString& output)
    {
        const QString path = m_work + "/lesson.dsc";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        m_program.setProcessEnvironment(m_x.Environment(m_home.path()));
        // Separate channels keep standard error readable for the exit-code message and the
        // "stopped" check.
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(VELMORA_PROGRAM, {"--play", path, "--save", output, m_work + "/ball.png"});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }
    bool Finished(int timeoutMs) { return m_program.waitForFinished(timeoutMs); }

    unsigned ButtonMask()
    {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rx, &ry, &wx, &wy, &mask);
        // Only the first three buttons count, so modifier or lock bits in the mask never read as a
        // held button.
        return mask & (Button1Mask | Button2Mask | Button3Mask);
    }

    XvfbSession& m_x = XvfbSession::Instance();
    Display* m_display = nullptr;
    QTemporaryDir m_home;
    QString m_work;
    QProcess m_program;
};

TEST_F(DemoPlayTest, LessonCutsOutTheBallWithTheRealPointer)
{
    const QString output = m_work + "/result.png";
    Play(kCutoutLesson, output);
    ASSERT_TRUE(Finished(120000)) << "the lesson did not end";
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.readAllStandardError().toStdString();
    const QImage result = QImage(output).convertToFormat(QImage::Format_RGB32);
    const QImage photo = BallPhoto();
    ASSERT_EQ(result.size(), photo.size());
    int kept = 0;
    int keyed = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            // Pixels between radius 60 and 80 count in neither tally.
            const bool inside = std::hypot(x - 200, y - 150) < 60;
            const bool outside = std::hypot(x - 200, y - 150) > 80;
            kept += inside && result.pixel(x, y) == photo.pixel(x, y);
            keyed += outside && result.pixel(x, y) == kKeyColor;
        }
    // The inner disc holds about 11310 pixels (pi times 60 squared), so nearly all must keep the
    // photo's value.
    EXPECT_GT(kept, 11000) << "the ball lost pixels";
    // Outside radius 80 lie about 99890 pixels (120000 less pi times 80 squared), so about 95
    // percent must be keyed.
    EXPECT_GT(keyed, 95000) << "the background did not take the chosen colour";
    EXPECT_EQ(ButtonMask(), 0u);
}

TEST_F(DemoPlayTest, StopKeyEndsTheLessonWithNoButtonHeld)
{
    Play(kLongDrag, m_work + "/never.png");
    TXInput input(m_x.Display());
    ASSERT_TRUE(input.Ok());
    QElapsedTimer timer;
    timer.start();
    // Polls until the slow drag presses a button, the program exits on its own or 60 seconds pass.
    while (ButtonMask() == 0 && timer.elapsed() < 60000 && m_program.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_NE(ButtonMask(), 0u) << "the drag never pressed the button";
    QThread::msleep(300);
    input.Key(XK_Escape);
    ASSERT_TRUE(Finished(20000)) << "Esc did not stop the lesson";
    // A stopped lesson exits with a nonzero code, releases the button and saves no file.
    EXPECT_NE(m_program.exitCode(), 0);
    EXPECT_TRUE(m_program.readAllStandardError().contains("stopped"));
    EXPECT_EQ(ButtonMask(), 0u) << "a button is still held";
    EXPECT_FALSE(QFile::exists(m_work + "/never.png"));
}

} // namespace

#endif
