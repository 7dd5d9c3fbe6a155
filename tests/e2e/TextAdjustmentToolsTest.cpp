// The text and adjustment tools as a user meets them: a German word with umlauts typed into the text box,
// its rectangle dragged on the photo and applied with Enter, saved, puts the text's pixels inside that
// rectangle only; a brightness slider moved after Start changes the view, and Cancel leaves the saved
// picture as it was.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramTest.h"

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

class TextAdjustmentToolsTest : public TProgramTest
{
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_keyboard = XOpenDisplay(m_x.Display().toLocal8Bit().constData());
        ASSERT_NE(m_keyboard, nullptr);
    }
    void TearDown() override
    {
        TProgramTest::TearDown();
        if (m_keyboard)
            XCloseDisplay(m_keyboard);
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

    // The screen's picture of the photo's area.
    QImage ShownArea(QSize size) const
    {
        const QPointF topLeft = ToScreen({0, 0}),
                      bottomRight = ToScreen({size.width() - 1.0, size.height() - 1.0});
        return m_x.Grab().copy(QRectF(topLeft, bottomRight).toRect());
    }

    Display* m_keyboard = nullptr;
};

TEST_F(TextAdjustmentToolsTest, TypedUmlautsLandInTheRectangleAndACancelledPreviewLeavesThePicture)
{
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            photo.setPixel(x, y, qRgb(150 + (x * 100) / 600, 150 + (y * 100) / 400, 200));
    Start(photo, "text.png", "Text");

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
