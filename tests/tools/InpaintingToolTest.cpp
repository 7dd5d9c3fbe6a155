// The hand inpainting tool through real pointer and key input: the squares and the preview size, a
// repair that changes only its target square as one step, Cancel taking back only its own step, the
// reflection stepping with the auto lock, the adjustment switch's rule, the loupe held after a commit,
// and the script words with their recorded lines.

#include "inpainting/FootprintRepair.h"
#include "tools/ToolTestSupport.h"
#include "tools/inpainting/HandInpaintingFrame.h"
#include "tools/inpainting/HandInpaintingTool.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <cstring>
#include <optional>

namespace {

using namespace tooltest;

// Pure geometry of the brush square and its preview.
TEST(InpaintingGeometry, SquaresAndPreviewSizes)
{
    // Worked example: the right edge is the centre plus half the size, 100 + 12 = 112, for both 25
    // and 24. The left edge is that minus the size, giving 87 or 88.
    EXPECT_EQ(InpaintingSquare({100, 100}, 25), (TQpRect{87, 87, 112, 112}));
    EXPECT_EQ(InpaintingSquare({100, 100}, 24), (TQpRect{88, 88, 112, 112}));
    // Each row gives a brush size and the magnification and side its preview must get. Size 10
    // gets the same as 25.
    const struct
    {
        int Size, Magnification, Side;
    } cases[] = {{25, 6, 40}, {50, 4, 60}, {100, 2, 120}, {10, 6, 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(PreviewMagnification(c.Size), c.Magnification) << c.Size;
        EXPECT_EQ(PreviewSide(c.Size), c.Side) << c.Size;
    }
    // The target is drawn centred: (40 - 25) div 2.
    EXPECT_EQ((PreviewSide(25) - 25) / 2, 7);
}

// A smooth photo with a dark 5 x 5 blemish centred on (100, 100).
QImage Blemished()
{
    // A smooth gradient with red 60 + x/2, green 80 + y/2 and blue 120. At (100, 100) the surface
    // is (110, 130, 120), which is the value the repair check expects.
    QImage image(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(60 + x / 2, 80 + y / 2, 120));
    // The 5 x 5 blemish covers 98 to 102 in both directions, well inside the 25-pixel target
    // square.
    for (int y = 98; y <= 102; ++y)
        for (int x = 98; x <= 102; ++x)
            image.setPixel(x, y, qRgb(5, 5, 5));
    return image;
}

// Tool is handed to AddTool. Open loads the blemished photo and activates the tool only when a
// view came back; otherwise it returns null so the test can assert on it.
class InpaintingToolTest : public TToolTest
{
protected:
    void CreateModules() override { AddTool(Tool); }
    TQpGraphicsDocument& Document() const { return *Editor->ActiveGraphicsDocument(); }
    TQpHandInpaintingFrame& Frame() const { return *Tool->Frame(); }
    TQpGraphicsView* Open()
    {
        TQpGraphicsView* view = OpenImage(Blemished());
        if (view)
            Editor->SetActiveTool(Tool);
        return view;
    }
    TQpHandInpaintingTool* Tool = nullptr;
};

TEST_F(InpaintingToolTest, ARepairChangesOnlyItsTargetSquareAsOneStep)
{
    TQpGraphicsView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();

    // A click on the blemish sets the target square and switches to source mode, which then waits
    // for a source.
    Move(view, {100, 100});
    Press(view, {100, 100});
    Release(view, {100, 100});
    ASSERT_TRUE(Tool->SourceMode());
    EXPECT_EQ(Tool->TargetRect(), (TQpRect{87, 87, 112, 112}));
    // 40 is PreviewSide(25) from the table above.
    EXPECT_EQ(Tool->Preview().width(), 40);
    // A new target shows the image as it was.
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    // Controls are refreshed explicitly before their enabled states are read. While a target
    // waits, Cancel is available and the size slider is locked.
    Tool->UpdateControls();
    EXPECT_TRUE(Frame().CancelTBXButton->isEnabled());
    EXPECT_FALSE(Frame().SizeTrackBar->isEnabled());

    Move(view, {150, 100});
    // The source square uses the same offsets from the pointer as the target: 150 - 13 = 137 to
    // 162.
    EXPECT_EQ(Tool->SourceRect(), (TQpRect{137, 87, 162, 112}));
    // Clicking at the source transfers the patch, leaves source mode and adds exactly one history
    // step.
    Press(view, {150, 100});
    Release(view, {150, 100});
    EXPECT_FALSE(Tool->SourceMode());
    EXPECT_EQ(Document().History().Position(), steps + 1);

    const TQpPixels& pixels = *Document().CurrentPixels();
    const auto after = Snapshot(pixels);
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
            const bool inTarget = x >= 87 && x < 112 && y >= 87 && y < 112;
            // Three bytes per pixel, row by row. Every pixel outside 87 to 111 must match the
            // baseline byte for byte.
            const std::size_t at = (static_cast<std::size_t>(y) * pixels.Width + x) * 3;
            if (!inTarget) {
                ASSERT_EQ(std::memcmp(&after[at], &before[at], 3), 0) << x << "," << y;
            }
        }
    // The blemish is gone: the colour-corrected patch continues the smooth surface.
    const std::uint32_t repaired = PixelAt(pixels, 100, 100);
    // Each channel must be within 6 of the gradient value at (100, 100) computed above. PixelAt
    // packs red in the high byte.
    EXPECT_NEAR(static_cast<int>(repaired >> 16), 110, 6);
    EXPECT_NEAR(static_cast<int>((repaired >> 8) & 0xFF), 130, 6);
    EXPECT_NEAR(static_cast<int>(repaired & 0xFF), 120, 6);

    // The tool and velmora-cli inpaint repair through the same code: the footprint's repair from the
    // same source in the orientation the tool chose gives the same pixels.
    const int orientation = Tool->Reflection();
    // Undo restores the unrepaired image, which becomes both the original and the starting buffer
    // for the direct repair.
    Editor->Undo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    TQpPixelBuffer original;
    ASSERT_TRUE(original.SetFormatAndBounds(pfBGR24, Document().CurrentPixels()->GetBounds()));
    original.CopyFrom(*Document().CurrentPixels());
    TQpPixelBuffer byFootprint;
    ASSERT_TRUE(byFootprint.SetFormatAndBounds(pfBGR24, original.GetBounds()));
    byFootprint.CopyFrom(original);
    // A 25 x 25 footprint at (87, 87) is filled from the tool's brush mask, so it covers exactly
    // the target square.
    TQpPixelMask footprint;
    ASSERT_TRUE(footprint.SetBounds(87, 87, 25, 25));
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            *footprint.ValuePtr(87 + x, 87 + y) = *Tool->BrushMask().ValuePtr(x, y);
    ASSERT_EQ(FootprintSquare(footprint), (TQpRect{87, 87, 112, 112}));
    TRepairOptions options;
    options.Orientation = orientation;
    TRepairResult result;
    std::string error;
    // The source corner (137, 87) is the source square the tool used, and the orientation is the
    // one the tool chose.
    ASSERT_TRUE(RepairFootprint(byFootprint, original, footprint, 137, 87, options, result, error)) << error;
    EXPECT_EQ(Snapshot(byFootprint), after);
}

TEST_F(InpaintingToolTest, CancelTakesBackOnlyTheStepOfItsOwnTarget)
{
    TQpGraphicsView* view = Open();
    ASSERT_NE(view, nullptr);
    // An earlier, unrelated repair.
    Move(view, {30, 30});
    Key(view, Qt::Key_Return);
    Move(view, {60, 30});
    Key(view, Qt::Key_Return);
    const std::size_t steps = Document().History().Position();
    ASSERT_GE(steps, 1u);
    const auto before = Snapshot(*Document().CurrentPixels());

    // A new target on the blemish, after which the pointer moves onto a source.
    Move(view, {100, 100});
    Key(view, Qt::Key_Return);
    Move(view, {150, 100});
    // In source mode, the move alone already writes the repair into the document.
    ASSERT_NE(Snapshot(*Document().CurrentPixels()), before);
    Tool->UpdateControls();
    // Esc leaves source mode and undoes that transfer. The earlier repair stays, and the step
    // taken back can be redone.
    Key(view, Qt::Key_Escape);
    EXPECT_FALSE(Tool->SourceMode());
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    EXPECT_EQ(Document().History().Position(), steps);
    EXPECT_TRUE(Document().History().CanRedo());

    // Neither the script word outside source mode nor a target that lies wholly outside the image
    // takes the earlier repair away.
    TQpDemoParams none;
    bool handled = false;
    // Outside source mode the cancel word is claimed but undoes nothing.
    Tool->DemoCommand(nullptr, QStringLiteral("HANDINPAINTINGCANCELBUTTON"), handled, nullptr, none);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Document().History().Position(), steps);
    // A target far outside the image: entering source mode there and cancelling leaves the history
    // at the same position.
    Tool->SetPointer({-500, -500});
    Tool->ToggleSourceMode(view);
    ASSERT_TRUE(Tool->SourceMode());
    Tool->Cancel();
    EXPECT_EQ(Document().History().Position(), steps);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
}

TEST_F(InpaintingToolTest, ReflectionStepsStopAtTheEndsAndAutoLocksThem)
{
    TQpGraphicsView* view = Open();
    ASSERT_NE(view, nullptr);
    // Outside source mode Ctrl+arrows size the brush, and the preview follows the size.
    Move(view, {100, 100});
    // Ctrl+Left shrinks the brush by one and Ctrl+Up grows it back.
    Key(view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Tool->Size(), 24);
    Key(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Tool->Size(), 25);
    Tool->SetSize(50);
    // Size 50 gives the 60-pixel preview from the table.
    EXPECT_EQ(Tool->Preview().width(), 60);
    Tool->SetSize(25);
    Press(view, {100, 100});
    Release(view, {100, 100});
    ASSERT_TRUE(Tool->SourceMode());
    ASSERT_TRUE(Tool->AutoReflection());
    const int chosen = Tool->Reflection();
    // Switches to 3 or 4, whichever differs from the auto choice, so the lock check cannot pass
    // just because the value was already there.
    Tool->SetReflection(chosen == 3 ? 4 : 3);
    const int locked = Tool->Reflection();
    // Neither the wheel nor Ctrl+Right may move the reflection while auto reflection is on.
    Wheel(view, {100, 100}, 1);
    Key(view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Tool->Reflection(), locked) << "auto reflection locks the steps";

    // Ctrl+R turns auto reflection off, which unlocks the steps.
    Key(view, Qt::Key_R, Qt::ControlModifier);
    ASSERT_FALSE(Tool->AutoReflection());
    // 7 is the top of the range: the wheel up keeps it, and Ctrl+Left steps down to 6 and checks
    // the matching button.
    Tool->SetReflection(7);
    Wheel(view, {100, 100}, 1);
    EXPECT_EQ(Tool->Reflection(), 7);
    Key(view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Tool->Reflection(), 6);
    EXPECT_TRUE(Frame().ReflectionButtons[6]->isChecked());
    // 0 is the bottom of the range, so the wheel down keeps it there. In source mode the wheel
    // also leaves the size alone.
    Tool->SetReflection(0);
    Wheel(view, {100, 100}, -1);
    EXPECT_EQ(Tool->Reflection(), 0);
    EXPECT_EQ(Tool->Size(), 25) << "in source mode the wheel does not size the brush";

    // Ctrl+N rebuilds the lists before the next transfer; the move after it does the rebuild.
    Key(view, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(Tool->AntiAliasing());
    EXPECT_FALSE(Tool->NeedsPrepare());
    // Changing the long-defect setting marks the lists for rebuilding, and the next pointer move
    // clears that mark.
    Tool->SetLongDefect(false);
    EXPECT_TRUE(Tool->NeedsPrepare());
    Move(view, {140, 90});
    EXPECT_FALSE(Tool->NeedsPrepare());
}

TEST_F(InpaintingToolTest, ALoupeStaysOnTheRepairUntilThePointerMovesAway)
{
    TQpGraphicsView* view = Open();
    ASSERT_NE(view, nullptr);
    // Two Returns: the first sets a target on the blemish, and the second commits a repair from
    // (150, 100).
    Move(view, {100, 100});
    Key(view, Qt::Key_Return);
    Move(view, {150, 100});
    Key(view, Qt::Key_Return);
    const QImage repair = Tool->Preview().copy();
    // A 2-pixel move keeps the loupe on the repair; a 4-pixel move renders a new one.
    Move(view, {152, 100});
    EXPECT_EQ(Tool->Preview(), repair);
    Move(view, {154, 100});
    EXPECT_NE(Tool->Preview(), repair);
    // Outside the image the loupe is grey.
    Move(view, {199, 149});
    EXPECT_EQ(Tool->Preview().pixel(Tool->Preview().width() - 1, Tool->Preview().height() - 1),
              qRgb(64, 64, 64));
}

TEST_F(InpaintingToolTest, ScriptWordsClampAndRecordTheirLines)
{
    ASSERT_NE(Open(), nullptr);
    // The recorder collects the text lines recorded between DemoRecordStart and DemoRecordStop.
    TRecorder recorder;
    Tool->DemoRecordStart(&recorder);
    // Runs a word with its name upper-cased, adding one numeric argument when a value is given.
    const auto word = [this](const char* name, std::optional<double> value) {
        TQpDemoParams params;
        if (value)
            params.push_back({QString::number(*value), true, *value});
        bool handled = false;
        Tool->DemoCommand(nullptr, QString::fromLatin1(name).toUpper(), handled, nullptr, params);
        return handled;
    };
    ASSERT_TRUE(Tool->AutoReflection());
    EXPECT_TRUE(word("HandInpaintingAutoReflection", std::nullopt));
    EXPECT_FALSE(Tool->AutoReflection()) << "a missing argument counts as off";
    // 12 is clamped to 7 and -3 to 0, the two ends of the reflection range.
    EXPECT_TRUE(word("HandInpaintingAreaReflection", 12));
    EXPECT_EQ(Tool->Reflection(), 7);
    EXPECT_TRUE(word("HandInpaintingAreaReflection", -3));
    EXPECT_EQ(Tool->Reflection(), 0);

    // The adjustment box: from mode 2 the value 1 ends in 0; with the box unchecked it stays 1.
    ASSERT_EQ(Tool->Adjustment(), 2);
    EXPECT_TRUE(word("HandInpaintingAdjustment", 1));
    EXPECT_EQ(Tool->Adjustment(), 0);
    EXPECT_TRUE(word("HandInpaintingAdjustment", 1));
    EXPECT_EQ(Tool->Adjustment(), 1);
    EXPECT_FALSE(Frame().AdjustmentTBXCheckBox->isChecked());

    recorder.Lines.clear();
    // A button click records two lines: a pointer move to the button by its name, then the word
    // with the new value.
    Frame().ReflectionButtons[2]->click();
    EXPECT_EQ(Tool->Reflection(), 2);
    ASSERT_EQ(recorder.Lines.size(), 2u);
    EXPECT_EQ(recorder.Lines[0], QStringLiteral("MouseCurvedMove HandInpaintingarEastSpeedButton"));
    EXPECT_EQ(recorder.Lines[1], QStringLiteral("HandInpaintingAreaReflection 2"));
    recorder.Lines.clear();
    // Checking the box while the mode is 1 records mode 2.
    Frame().AdjustmentTBXCheckBox->click();
    ASSERT_EQ(recorder.Lines.size(), 2u);
    EXPECT_EQ(recorder.Lines[1], QStringLiteral("HandInpaintingAdjustment 2"));
    Tool->DemoRecordStop(&recorder);

    // Looks up a script point by a button name, and handled reports whether the tool knew the
    // name.
    QPoint point;
    bool handled = false;
    Tool->DemoPoint(nullptr, TQpDemoParams{{QStringLiteral("HandInpaintingarWestReflexSpeedButton")}},
                    handled, point);
    EXPECT_TRUE(handled);
}

} // namespace
