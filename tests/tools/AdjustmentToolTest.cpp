// The adjustment tool through its frame: a live preview on a reduced working copy that changes the view
// but never the document, its original or its history, and leaves the image exactly as it was on Cancel;
// OK as one undo step at full size; All, the script words with clamped values, and the preview's check
// of all three values.

#include "tools/adjustment/AdjustmentTool.h"
#include "imaging/Adjustment.h"
#include "tools/ToolTestSupport.h"
#include "tools/adjustment/AdjustmentFrame.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {

using namespace tooltest;

// Fixture for the adjustment tool. CreateModules hands Tool to AddTool, and every test then
// dereferences Tool and its frame, so the tool exists by the time a test body runs. Frame and
// Document have no null check, and Document needs an open image.
class AdjustmentToolTest : public TToolTest
{
protected:
    void CreateModules() override { AddTool(Tool); }
    TQpAdjustmentFrame& Frame() const { return *Tool->Frame(); }
    TQpGraphicsDocument& Document() const { return *Editor->ActiveGraphicsDocument(); }
    // Sends one script word with no sender and returns whether the tool claimed it. The text is
    // converted as Latin-1, and the tests give every word in upper case.
    bool Word(const char* text, TQpDemoParams params = {})
    {
        bool handled = false;
        Tool->DemoCommand(nullptr, QString::fromLatin1(text), handled, nullptr, params);
        return handled;
    }
    TQpAdjustmentTool* Tool = nullptr;
};

TEST_F(AdjustmentToolTest, ThePreviewRunsOnAReducedCopyAndCancelLeavesEverythingAsItWas)
{
    // A 2000 x 1500 image in a 500 x 400 view, fitted to the window, so the view shows the image
    // reduced and the tool computes its preview on a reduced copy.
    TQpGraphicsView* view = OpenImage(TestImage(2000, 1500), QSize(500, 400));
    ASSERT_NE(view, nullptr);
    view->BestFit();
    Editor->SetActiveTool(Tool);
    // Baseline of the pixels, the history position and the rendered view. The later checks compare
    // against these to show that the preview touched only the view.
    const auto pixels = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();
    const QImage shown = RenderView(view);
    // Before Start there is nothing to commit.
    EXPECT_FALSE(Frame().OkButton->isEnabled());

    Frame().StartButton->click();
    ASSERT_TRUE(Tool->Started());
    EXPECT_TRUE(Tool->Reduced());
    // The preview copy is 1183 x 888, smaller than the 2000 x 1500 document.
    EXPECT_EQ(Tool->Preview().Width, 1183);
    EXPECT_EQ(Tool->Preview().Height, 888);
    EXPECT_FALSE(Frame().StartButton->isEnabled());
    EXPECT_TRUE(Frame().CancelButton->isEnabled());
    EXPECT_FALSE(Frame().TypeButtons[1]->isEnabled()) << "only the chosen type stays enabled";
    EXPECT_EQ(RenderView(view), shown) << "all values 0 show the image as it is";

    // Moving the slider sets the tool's value, and the preview then repaints the view.
    Frame().RedSlider->setValue(30);
    EXPECT_EQ(Tool->Red(), 30);
    EXPECT_NE(RenderView(view), shown) << "the preview repaints the view";
    // Pixels, history, edit session, size and shared copies all stay as they were, because the
    // preview lives only in the view.
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), pixels);
    EXPECT_EQ(Document().History().Position(), steps);
    EXPECT_FALSE(Document().EditSessionActive());
    EXPECT_EQ(Document().Width(), 2000) << "the document keeps its size and its original";
    EXPECT_TRUE(Document().CopiesShared());

    // Cancel ends the preview, and the view renders the baseline again. The slider values survive
    // for the next Start.
    Frame().CancelButton->click();
    EXPECT_FALSE(Tool->Started());
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), pixels);
    EXPECT_EQ(Document().History().Position(), steps);
    EXPECT_EQ(RenderView(view), shown);
    EXPECT_EQ(Tool->Red(), 30) << "Cancel keeps the sliders";
}

TEST_F(AdjustmentToolTest, OkRendersTheFullImageAsOneStepThatUndoRestores)
{
    // At 64 x 48, Start makes no reduced copy (checked below), so the preview is the full image.
    ASSERT_NE(OpenImage(TestImage(64, 48)), nullptr);
    Editor->SetActiveTool(Tool);
    // A separate copy of the pixels before the adjustment. The document's current pixels change on
    // OK, and the expected result must be computed from the old ones.
    TQpPixelBuffer before;
    ASSERT_TRUE(before.SetFormatAndBounds(pfBGR24, Document().CurrentPixels()->GetBounds()));
    before.CopyFrom(*Document().CurrentPixels());
    const auto pixels = Snapshot(before);
    const std::size_t steps = Document().History().Position();

    // Type button 3 selects Saturation.
    Frame().TypeButtons[3]->click();
    EXPECT_EQ(Tool->Type(), TAdjustmentType::Saturation);
    Frame().StartButton->click();
    EXPECT_FALSE(Tool->Reduced());
    // The values are set through the tool rather than the sliders, and the expected image below
    // uses the same three.
    Tool->SetRed(-40);
    Tool->SetGreen(25);
    Tool->SetBlue(10);
    Frame().OkButton->click();
    EXPECT_FALSE(Tool->Started());
    EXPECT_EQ(Document().History().Position(), steps + 1);
    TQpPixelBuffer expected;
    ASSERT_TRUE(expected.SetFormatAndBounds(pfBGR24, before.GetBounds()));
    // The expected image is the saturation function applied to the full-size copy with the same
    // values. Equality therefore shows that OK renders at full size and does not reuse a reduced
    // preview.
    ASSERT_TRUE(ApplySaturation(before, expected, {-40, 25, 10}));
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), Snapshot(expected));
    EXPECT_EQ(Snapshot(*Document().OriginalPixels()), pixels) << "the original stays";
    EXPECT_EQ(Tool->Values(), (TChannelValues{0, 0, 0})) << "OK sets the sliders to 0";

    // Undo brings back the baseline and Redo brings back the adjusted pixels, so OK's single step
    // holds both states.
    Editor->Undo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), pixels);
    Editor->Redo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), Snapshot(expected));
}

TEST_F(AdjustmentToolTest, ThePreviewFollowsEveryChangeOfTheThreeValues)
{
    ASSERT_NE(OpenImage(TestImage(40, 30)), nullptr);
    Editor->SetActiveTool(Tool);
    // Type 0, with blue already at 50 before Start. The expected tables below use Brightness for
    // this type.
    Tool->SetType(0);
    Tool->SetBlue(50);
    Tool->Start();
    // Number of preview computations so far; each real change of a value must add to it.
    const int passes = Tool->PreviewPasses();
    // Packed as red * 10000 + green * 100 + blue, (0, 0, 50) and (0, 1, -50) would both be 50.
    Tool->SetGreen(1);
    Tool->SetBlue(-50);
    // Green and blue changed one after the other still lead to a new pass. The preview below must
    // then equal a full brightness pass with (0, 1, -50).
    EXPECT_GT(Tool->PreviewPasses(), passes);
    TQpPixelBuffer expected;
    ASSERT_TRUE(expected.SetFormatAndBounds(pfBGR24, Document().CurrentPixels()->GetBounds()));
    ASSERT_TRUE(ApplyToneTables(*Document().CurrentPixels(), expected,
                                AdjustmentTables(TAdjustmentType::Brightness, {0, 1, -50}, {})));
    EXPECT_EQ(Snapshot(Tool->Preview()), Snapshot(expected));
    const int settled = Tool->PreviewPasses();
    // Blue is set to the value it already has.
    Tool->SetBlue(-50);
    EXPECT_EQ(Tool->PreviewPasses(), settled) << "an unchanged value computes nothing";

    // Leaving the tool ends the preview.
    Editor->SetActiveTool(nullptr);
    // Deactivating the tool ends the started preview.
    EXPECT_FALSE(Tool->Started());
}

TEST_F(AdjustmentToolTest, AllAndScriptWordsKeepTheirRanges)
{
    ASSERT_NE(OpenImage(TestImage(40, 30)), nullptr);
    // Builds a numeric script argument from its text, a flag marking it as a number, and the
    // value.
    const auto number = [](double value) { return TQpDemoArgument{QString::number(value), true, value}; };
    Editor->SetActiveTool(Tool);
    // 500 is clamped to 50 and -77 to -50. This is the same -50 to 50 range the command line
    // enforces below, and the slider follows the clamped value.
    EXPECT_TRUE(Word("ADJUSTMENTRED", {number(500)}));
    EXPECT_EQ(Tool->Red(), 50);
    EXPECT_EQ(Frame().RedSlider->value(), 50);
    EXPECT_TRUE(Word("ADJUSTMENTGREEN", {number(-77)}));
    EXPECT_EQ(Tool->Green(), -50);
    // A type word takes no argument and also checks the matching type button, which is 2 for
    // Gamma.
    EXPECT_TRUE(Word("ADJUSTMENTGAMMA"));
    EXPECT_EQ(Tool->Type(), TAdjustmentType::Gamma);
    EXPECT_TRUE(Frame().TypeButtons[2]->isChecked());
    // All with 1 copies red's 50 into green, replacing its -50, and into blue. The green slider is
    // then hidden, and the red label shows the type name with a signed value.
    EXPECT_TRUE(Word("ADJUSTMENTALL", {number(1)}));
    EXPECT_TRUE(Tool->All());
    EXPECT_EQ(Tool->Values(), (TChannelValues{50, 50, 50})) << "checking All copies red";
    EXPECT_TRUE(Frame().GreenSlider->isHidden());
    EXPECT_EQ(Frame().RedLabel->text(), QStringLiteral("Gamma: +50"));
    // With All on, the one visible slider sets all three values.
    Frame().RedSlider->setValue(-5);
    EXPECT_EQ(Tool->Values(), (TChannelValues{-5, -5, -5}));
    EXPECT_TRUE(Word("ADJUSTMENTRESET"));
    EXPECT_EQ(Tool->Values(), (TChannelValues{0, 0, 0}));
    EXPECT_TRUE(Word("ADJUSTMENTSTART"));
    EXPECT_TRUE(Tool->Started());
    EXPECT_TRUE(Word("ADJUSTMENTCANCEL"));
    EXPECT_FALSE(Tool->Started());
    // 0 turns the explanation off in both the tool and its check box.
    EXPECT_TRUE(Word("ADJUSTMENTEXPLANATION", {number(0)}));
    EXPECT_FALSE(Tool->Explanation());
    EXPECT_FALSE(Frame().ExplanationCheckBox->isChecked());
}

TEST_F(AdjustmentToolTest, TheCommandLineAdjustsAsTheToolDoesAndRefusesValuesOutOfRange)
{
    const QImage photo = TestImage(90, 70);
    ASSERT_NE(OpenImage(photo), nullptr);
    Editor->SetActiveTool(Tool);
    // Type 1, adjusted to (-35, 20, 50) and committed with Finish. The command line below repeats
    // this with --contrast, one channel per run.
    Tool->SetType(1);
    Tool->Start();
    Tool->SetRed(-35);
    Tool->SetGreen(20);
    Tool->SetBlue(50);
    Tool->Finish();
    // Snapshot bytes are three per pixel, row by row, in blue, green, red order, which is how the
    // comparison below reads them.
    const auto tool = Snapshot(*Document().CurrentPixels());

    const QString in = TempPath(QStringLiteral("in.png")), out = TempPath(QStringLiteral("out.png"));
    ASSERT_TRUE(photo.save(in));
    // Runs the command-line program named by VELMORA_CLI as "adjust in out" plus the given
    // arguments. It waits at most 30 seconds and returns the exit code together with the error
    // output.
    const auto run = [&](const QStringList& arguments) {
        QProcess cli;
        cli.start(QStringLiteral(VELMORA_CLI), QStringList{QStringLiteral("adjust"), in, out} + arguments);
        EXPECT_TRUE(cli.waitForFinished(30000));
        return std::pair(cli.exitCode(), QString::fromUtf8(cli.readAllStandardError()));
    };
    // One channel at a time, each from the photo's own means: the contrast of three passes in a row is
    // the tool's single pass because a channel's table touches only that channel.
    ASSERT_EQ(run({"--channel", "red", "--contrast", "-35"}).first, 0);
    // Each pass's output becomes the next pass's input.
    ASSERT_TRUE(QFile::remove(in) && QFile::rename(out, in));
    ASSERT_EQ(run({"--channel", "green", "--contrast", "20"}).first, 0);
    ASSERT_TRUE(QFile::remove(in) && QFile::rename(out, in));
    ASSERT_EQ(run({"--channel", "blue", "--contrast", "50"}).first, 0);
    // Converted to RGB32 so that pixel() gives plain red, green and blue.
    const QImage written = QImage(out).convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) {
            // Index of pixel (x, y) in the 90-pixel-wide snapshot, at three bytes per pixel.
            const std::size_t i = (static_cast<std::size_t>(y) * 90 + x) * 3;
            const QRgb p = written.pixel(x, y);
            // A pixel counts once if any of its channels differs.
            differing += qBlue(p) != tool[i] || qGreen(p) != tool[i + 1] || qRed(p) != tool[i + 2];
        }
    EXPECT_EQ(differing, 0);

    // 51 is one past the top of the range, so the program must fail and say why.
    const auto [code, message] = run({"--gamma", "51"});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(message.contains(QStringLiteral("--gamma must be a whole number from -50 to 50")))
        << message.toStdString();
}

} // namespace
