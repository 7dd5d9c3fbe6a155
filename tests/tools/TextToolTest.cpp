// The text tool: its drawing (trailing empty lines, all lines empty, a text too large refused softly,
// German and Cyrillic letters), a frame dragged on the image that blends the text inside it only, applied
// as one undo step or cancelled without one, mirrored when dragged leftward, and the script words with
// clamped values; velmora-cli text agrees with the tool.

#include "tools/text/TextTool.h"
#include "tools/ToolTestSupport.h"
#include "tools/text/TextFrame.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <algorithm>

namespace {

using namespace tooltest;

// Counts the mask values above zero over all Width*Height entries, so a result above a few dozen
// shows that letters were really drawn rather than left blank.
int Covered(const TQpPixelMask& mask)
{
    return static_cast<int>(std::count_if(mask.Values, mask.Values + mask.Width * mask.Height,
                                          [](std::uint8_t value) { return value > 0; }));
}

// The pixels outside `rect` that differ between two snapshots of a width-wide image, and those inside.
std::pair<int, int> Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                            const TQpRect& rect)
{
    // Snapshots hold three bytes per pixel, row by row. For width 200, byte 603 is pixel 201,
    // which is x 1 and y 1. The rectangle is half-open, so Right and Bottom lie outside it. The
    // pair comes back as outside first, then inside.
    int outside = 0, inside = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        const int x = static_cast<int>(i / 3) % width, y = static_cast<int>(i / 3) / width;
        if (std::memcmp(&a[i], &b[i], 3) == 0)
            continue;
        const bool in = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
        (in ? inside : outside) += 1;
    }
    return {outside, inside};
}

class TextToolTest : public TToolTest
{
protected:
    void CreateModules() override { AddTool(Tool); }
    TQpTextFrame& Frame() const { return *Tool->Frame(); }
    TQpGraphicsDocument& Document() const { return *Editor->ActiveGraphicsDocument(); }
    // Sends one script word to the tool with no sender and reports whether the tool set its
    // handled flag.
    bool Word(const char* text, TQpDemoParams params = {})
    {
        bool handled = false;
        Tool->DemoCommand(nullptr, QString::fromLatin1(text), handled, nullptr, params);
        return handled;
    }
    TQpTextTool* Tool = nullptr;
};

TEST_F(TextToolTest, TheDrawingCountsLinesUpToTheLastWithTextAndRefusesGiantsSoftly)
{
    // Two rendered lines with an empty third must be exactly twice the height of one, so every
    // line takes the same height and trailing empty lines add none.
    TTextFont font{DefaultTextFamily(), 20};
    TQpPixelMask one, two, none;
    std::string error;
    ASSERT_TRUE(RenderTextBitmap({QStringLiteral("Wy")}, font, one, error));
    ASSERT_TRUE(RenderTextBitmap({QStringLiteral("Wy"), QStringLiteral("ab"), QString()}, font, two, error));
    EXPECT_GT(one.Height, 0);
    EXPECT_EQ(two.Height, 2 * one.Height) << "the empty last line is not counted";
    // When every line is empty the render still succeeds, but it gives a mask with no area.
    ASSERT_TRUE(RenderTextBitmap({QString(), QString()}, font, none, error));
    EXPECT_EQ(none.Width * none.Height, 0);

    // German and Cyrillic letters are drawn as themselves.
    TQpPixelMask umlauts, cyrillic;
    ASSERT_TRUE(RenderTextBitmap({QStringLiteral("Größe Ärger")}, font, umlauts, error));
    ASSERT_TRUE(RenderTextBitmap({QStringLiteral("Привет мир")}, font, cyrillic, error));
    EXPECT_GT(Covered(umlauts), 50);
    EXPECT_GT(Covered(cyrillic), 50);

    // One hundred lines of forty W at 400 points must fail while leaving the mask empty and an
    // error message set, rather than throwing or allocating the whole bitmap.
    font.PointSize = 400;
    QStringList giant;
    for (int i = 0; i < 100; ++i)
        giant << QString(40, QLatin1Char('W'));
    EXPECT_FALSE(RenderTextBitmap(giant, font, one, error));
    EXPECT_EQ(one.Width * one.Height, 0);
    EXPECT_FALSE(error.empty());
}

TEST_F(TextToolTest, ADraggedFrameBlendsTheTextInsideItAndEnterAppliesOneStep)
{
    TQpGraphicsView* view = OpenImage(TestImage(200, 150, 0xFFFFFF));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();
    Frame().TextMemo->setPlainText(QStringLiteral("Äpfel über Öl"));
    Tool->SetColor(0x0000FF);

    // The frame runs from the press point to the release point; the middle point only moves the
    // pointer.
    Drag(view, {{20, 30}, {60, 50}, {150, 90}});
    EXPECT_EQ(Tool->FrameRect(), (TQpRect{20, 30, 150, 90}));
    EXPECT_FALSE(Tool->MirrorX());
    // Outside must be zero, which shows the blend was clipped to the frame. Inside must be above
    // 200, which shows the text reached the image.
    auto [outside, inside] = Changed(before, Snapshot(*Document().CurrentPixels()), 200, Tool->FrameRect());
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 200);
    EXPECT_FALSE(Editor->CanUndo()) << "no undo while the frame is placed";

    // A move outside the image blends only what is left inside.
    Drag(view, {{80, 60}, {150, 100}, {160, 110}});
    EXPECT_EQ(Tool->FrameRect(), (TQpRect{100, 80, 230, 140}));
    std::tie(outside, inside) =
        Changed(before, Snapshot(*Document().CurrentPixels()), 200, Tool->FrameRect());
    EXPECT_EQ(outside, 0) << "the old place is restored";
    EXPECT_GT(inside, 0);

    // Return turns the placed frame into exactly one history step, which undo and redo must
    // reproduce byte for byte.
    Key(view, Qt::Key_Return);
    EXPECT_EQ(Document().History().Position(), steps + 1);
    const auto applied = Snapshot(*Document().CurrentPixels());
    EXPECT_NE(applied, before);
    Editor->Undo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    Editor->Redo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), applied);
}

TEST_F(TextToolTest, ALeftwardDragMirrorsAClickLeavesNoFrameAndEscCancels)
{
    TQpGraphicsView* view = OpenImage(TestImage(200, 150, 0xFFFFFF));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();
    Tool->SetText(QStringLiteral("L"));

    // Dragging from the lower right to the upper left sets both mirror flags, while the stored
    // frame is still ordered left to right and top to bottom.
    Drag(view, {{150, 90}, {100, 60}, {20, 30}});
    EXPECT_TRUE(Tool->MirrorX());
    EXPECT_TRUE(Tool->MirrorY());
    EXPECT_EQ(Tool->FrameRect(), (TQpRect{20, 30, 150, 90}));
    // The right-middle handle (on the last column) dragged across the left edge turns the text back.
    Drag(view, {{149, 59}, {60, 59}, {10, 59}});
    EXPECT_FALSE(Tool->MirrorX());
    EXPECT_TRUE(Tool->MirrorY());
    EXPECT_EQ(Tool->FrameRect(), (TQpRect{11, 30, 20, 90}));
    // Escape drops the frame with no history step and restores the image underneath.
    Key(view, Qt::Key_Escape);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    EXPECT_EQ(Document().History().Position(), steps);

    // A press and release at the same point leaves an empty frame and draws nothing.
    Drag(view, {{50, 50}, {50, 50}});
    EXPECT_TRUE(Tool->FrameRect().IsEmpty());
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    EXPECT_EQ(Document().History().Position(), steps);

    // Text whose every line is empty covers nothing, and a giant one is refused beside the text box.
    Tool->SetText(QStringLiteral("\n\n"));
    Drag(view, {{20, 30}, {150, 90}});
    Key(view, Qt::Key_Return);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    // The refusal shows as a message beside the text box and a zero-width bitmap, not as a failure
    // of the tool.
    Tool->SetFontSize(400);
    Tool->SetText(QString(400, QLatin1Char('W')));
    EXPECT_FALSE(Tool->RenderProblem().isEmpty());
    EXPECT_EQ(Tool->TextBitmap().Width, 0);
}

TEST_F(TextToolTest, ScriptWordsClampTheirValues)
{
    ASSERT_NE(OpenImage(TestImage(40, 30)), nullptr);
    // Builds a numeric script argument that carries both its text and its value.
    const auto number = [](double value) { return TQpDemoArgument{QString::number(value), true, value}; };
    // 1000 points is held to 400 and 2 points is raised to 8. The size box shows the held value
    // and steps by 4.
    EXPECT_TRUE(Word("TEXTFONTSIZE", {number(1000)}));
    EXPECT_EQ(Tool->FontSize(), 400);
    EXPECT_EQ(Frame().SizeBox->value(), 400);
    EXPECT_EQ(Frame().SizeBox->singleStep(), 4);
    EXPECT_TRUE(Word("TEXTFONTSIZE", {number(2)}));
    EXPECT_EQ(Tool->FontSize(), 8);
    EXPECT_TRUE(Word("TEXTFONTCOLOR", {number(7)}));
    EXPECT_EQ(Tool->ColorMode(), TTextColorMode::Inverted);
    EXPECT_TRUE(Word("TEXTMAXINVERSE", {number(1)}));
    EXPECT_TRUE(Tool->StrongInverse());
    EXPECT_TRUE(Word("TEXTFONTBI", {number(99)}));
    EXPECT_EQ(Tool->Style(), 15);
    EXPECT_TRUE(Word("TEXTCOLOR", {number(0x123456)}));
    EXPECT_EQ(Tool->Color(), 0x123456u);

    // The sample word clears the box and types itself a letter each half second.
    Tool->SetText(QStringLiteral("old"));
    // The word first empties the box, then types letters on a timer. The loop pumps events for up
    // to three seconds until the first letter, Y, arrives.
    EXPECT_TRUE(Word("TEXTMEMOYALTA"));
    EXPECT_TRUE(Frame().TextMemo->toPlainText().isEmpty());
    QElapsedTimer clock;
    clock.start();
    while (Frame().TextMemo->toPlainText().isEmpty() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Frame().TextMemo->toPlainText(), QStringLiteral("Y"));

    // A double click on "Size:" sets the window to the demonstrations' size.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame().SizeLabel, &click);
    EXPECT_EQ(MainForm->size(), QSize(800, 600));
}

TEST_F(TextToolTest, TheCommandLineDrawsWhatTheToolDraws)
{
    TQpGraphicsView* view = OpenImage(TestImage(120, 80, 0xFFFFFF));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    Tool->SetFontFamily(DefaultTextFamily());
    Tool->SetFontSize(24);
    // The tool's colour is written here as 0x0000FF while the command line below is given #FF0000,
    // and the test requires both to draw the same pixels.
    Tool->SetColor(0x0000FF);
    Tool->SetText(QStringLiteral("Größe"));
    Drag(view, {{10, 10}, {110, 60}});
    Key(view, Qt::Key_Return);
    const auto tool = Snapshot(*Document().CurrentPixels());

    const QString in = TempPath(QStringLiteral("white.png")), out = TempPath(QStringLiteral("text.png"));
    ASSERT_TRUE(TestImage(120, 80, 0xFFFFFF).save(in));
    QProcess cli;
    cli.start(QStringLiteral(VELMORA_CLI),
              {QStringLiteral("text"), in, out, QStringLiteral("--text"), QStringLiteral("Größe"),
               QStringLiteral("--rect"), QStringLiteral("10,10,110,60"), QStringLiteral("--size"),
               QStringLiteral("24"), QStringLiteral("--color"), QStringLiteral("#FF0000"),
               QStringLiteral("--font"), DefaultTextFamily()});
    // Waits up to thirty seconds. On a non-zero exit, the program's error output becomes the
    // failure message.
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // The saved file is read back as 32-bit RGB so that each pixel's channels can be compared with
    // the tool's blue, green, red byte triples.
    const QImage written = QImage(out).convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * 120 + x) * 3;
            const QRgb p = written.pixel(x, y);
            // Each pixel whose three channels differ in any way adds one, and the test allows no
            // tolerance at all.
            differing += qBlue(p) != tool[i] || qGreen(p) != tool[i + 1] || qRed(p) != tool[i + 2];
        }
    EXPECT_EQ(differing, 0);
}

} // namespace
