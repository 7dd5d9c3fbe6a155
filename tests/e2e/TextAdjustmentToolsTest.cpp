// The text and adjustment tools as a user meets them: a German word with umlauts typed into the text box,
// its rectangle dragged on the photo and applied with Enter, saved, puts the text's pixels inside that
// rectangle only; a brightness slider moved after Start changes the view, and Cancel leaves the saved
// picture as it was.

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

// Presses the key of a character, giving a spare key code the character's symbol first when the
// keyboard has none (the virtual server's keyboard has no umlauts).
void TypeCharacter(Display* display, QChar c)
{
    const KeySym symbol = c.unicode() < 0x100 ? c.unicode() : (0x01000000 | c.unicode());
    KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0) {
        int first = 0, last = 0, perCode = 0;
        XDisplayKeycodes(display, &first, &last);
        KeySym* map = XGetKeyboardMapping(display, first, last - first + 1, &perCode);
        for (int k = last; k >= first && code == 0; --k) {
            bool unused = true;
            for (int i = 0; i < perCode; ++i)
                unused = unused && map[(k - first) * perCode + i] == NoSymbol;
            if (unused)
                code = static_cast<KeyCode>(k);
        }
        XFree(map);
        KeySym symbols[2] = {symbol, symbol};
        XChangeKeyboardMapping(display, code, 2, symbols, 1);
        XSync(display, False);
        QThread::msleep(300);
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    QThread::msleep(40);
}

class TextAdjustmentToolsTest : public ::testing::Test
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
        m_keyboard = XOpenDisplay(m_x.Display().toLocal8Bit().constData());
        ASSERT_NE(m_keyboard, nullptr);
        m_work = m_home.path() + "/work";
        ASSERT_TRUE(QDir().mkpath(m_work));
        m_map = m_home.path() + "/widgets.txt";
        ASSERT_TRUE(WriteSettingsFile(m_home.path() + "/config/Velmora/Velmora.cfg"));
    }
    void TearDown() override
    {
        Stop(m_program);
        if (m_keyboard)
            XCloseDisplay(m_keyboard);
    }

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
        ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Visible(s, "Text"); }, 30000))
            << Fail("no tool buttons");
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
    // Drags a slider's handle, which rests in the middle at 0, a quarter of its length to the right.
    bool DragRight(const QString& name)
    {
        const TWidgetStates now = ReadWidgetMap(m_map);
        const auto found = now.find(name);
        if (found == now.end() || found->second.Rect.isEmpty())
            return false;
        const QRect rect = found->second.Rect;
        m_input->Drag(rect.center(), rect.center() + QPoint(rect.width() / 4, 0));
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

    // The screen's picture of the photo's area.
    QImage ShownArea(QSize size) const
    {
        const QPointF topLeft = ToScreen({0, 0}),
                      bottomRight = ToScreen({size.width() - 1.0, size.height() - 1.0});
        return m_x.Grab().copy(QRectF(topLeft, bottomRight).toRect());
    }

    const char* Fail(const char* what)
    {
        m_x.Grab().save(ArtifactFolder() + "/text-adjustment-" +
                        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        ".png");
        return what;
    }

    XvfbSession& m_x = XvfbSession::Instance();
    QTemporaryDir m_home;
    std::unique_ptr<TXInput> m_input;
    Display* m_keyboard = nullptr;
    QString m_work;
    QString m_map;
    QProcess m_program;
    std::optional<TPlacement> m_placement;
};

TEST_F(TextAdjustmentToolsTest, TypedUmlautsLandInTheRectangleAndACancelledPreviewLeavesThePicture)
{
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            photo.setPixel(x, y, qRgb(150 + (x * 100) / 600, 150 + (y * 100) / 400, 200));
    Start(photo, "text.png");

    ASSERT_TRUE(Click("Text")) << Fail("no text button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "TextMemo"); }))
        << Fail("no text box");
    ASSERT_TRUE(Click("TextMemo"));
    for (const QChar c : QStringLiteral("Grüße"))
        TypeCharacter(m_keyboard, c);
    QThread::msleep(300);
    const QRect frame(100, 80, 300, 150); // image pixels
    m_input->Drag(ToScreen(frame.topLeft()), ToScreen(frame.bottomRight()));
    QThread::msleep(300);
    m_input->Key(XK_Return);
    QThread::msleep(500);
    const QImage written = SaveAs("written.png");
    ASSERT_FALSE(written.isNull()) << Fail("nothing saved after the text");
    m_x.Grab().save(ArtifactFolder() + "/text-applied.png");
    int inside = 0, outside = 0;
    const QRect loose = frame.adjusted(-3, -3, 3, 3);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            if (written.pixel(x, y) != photo.pixel(x, y))
                (loose.contains(x, y) ? inside : outside) += 1;
    EXPECT_GT(inside, 2000) << "the text is missing";
    EXPECT_EQ(outside, 0) << "text outside its rectangle";

    ASSERT_TRUE(Click("Adjustment")) << Fail("no adjustment button");
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "StartButton"); }))
        << Fail("the adjustment frame did not come");
    ASSERT_TRUE(Click("StartButton"));
    ASSERT_TRUE(WaitUntil([](const TWidgetStates& s) { return Usable(s, "CancelButton"); }))
        << Fail("no preview");
    const QImage before = ShownArea(photo.size());
    ASSERT_TRUE(DragRight("RedSlider"));
    QThread::msleep(500);
    const QImage during = ShownArea(photo.size());
    m_x.Grab().save(ArtifactFolder() + "/adjustment-preview.png");
    EXPECT_NE(before, during) << Fail("the slider did not change the view");
    ASSERT_TRUE(Click("CancelButton"));
    QThread::msleep(300);
    EXPECT_EQ(SaveAs("cancelled.png"), written) << Fail("Cancel did not leave the picture as it was");
}

} // namespace

#endif
