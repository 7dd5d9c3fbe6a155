// The crop tool through real pointer input: the ratio rules from the press corner and from a handle,
// typed sizes, Esc and Enter, a click outside, and one undo step that restores the whole image.

#include "tools/crop/Crop2PlusTool.h"
#include "tools/ToolTestSupport.h"
#include "tools/crop/Crop2PlusFrame.h"
#include "tools/crop/CropTool.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace {

using namespace tooltest;

// Pure functions behind the crop tool, pinned at worked values.
TEST(CropGeometry, RatioItemsAndRulesByCorner)
{
    // 16x10 reduces to 8:5 by their common divisor 2, and the sizes in brackets do not change the
    // ratio.
    EXPECT_EQ(RatioOfItem(QStringLiteral("16x10 (1280x800 1440x900 1920x1200)")).Width, 8);
    EXPECT_EQ(RatioOfItem(QStringLiteral("16x10 (1280x800 1440x900 1920x1200)")).Height, 5);
    EXPECT_EQ(RatioOfItem(QStringLiteral("1x1 ")).Width, 1);
    // 12 and 7 share no divisor, so the ratio stays 12:7.
    EXPECT_EQ(RatioOfItem(QStringLiteral("12x7 (1024x600)")).Height, 7);
    EXPECT_TRUE(RatioOfItem(QString()).Free()) << "an empty selection is no division by zero";
    // Worked example: the dragged rectangle is 100 x 40 on a 3:2 ratio. It keeps its height of 40,
    // so the width becomes 60 and the right edge 10 + 60 = 70.
    EXPECT_EQ(HoldToRatio({10, 10, 110, 50}, {3, 2}, 7), (TQpRect{10, 10, 70, 50}));
    // The right-middle handle at width 101 on 4:3: width 100, height 75 with the bottom fixed.
    EXPECT_EQ(HoldToRatio({0, 100, 101, 200}, {4, 3}, 6), (TQpRect{0, 125, 100, 200}));
    // A free ratio leaves the rectangle as it is.
    EXPECT_EQ(HoldToRatio({0, 0, 7, 9}, {}, 7), (TQpRect{0, 0, 7, 9}));
    // Points 4 pixels outside the top-left corner and 4 pixels below the bottom middle still give
    // nonzero codes (11 and 8). A point inside gives 3, and one 50 pixels to the right gives 0.
    EXPECT_EQ(CropHitCode({100, 100, 200, 200}, QPoint(96, 96)), 11);
    EXPECT_EQ(CropHitCode({100, 100, 200, 200}, QPoint(150, 204)), 8);
    EXPECT_EQ(CropHitCode({100, 100, 200, 200}, QPoint(150, 150)), 3);
    EXPECT_EQ(CropHitCode({100, 100, 200, 200}, QPoint(250, 150)), 0);
}

// Registers both the visible crop tool and the hidden one. Both pointers start null and are handed
// to AddTool.
class CropToolTest : public TToolTest
{
protected:
    void CreateModules() override
    {
        AddTool(Tool);
        AddTool(Hidden);
    }
    TQpCrop2PlusFrame& Frame() const { return *Tool->Frame(); }
    TQpGraphicsDocument& Document() const { return *Editor->ActiveGraphicsDocument(); }
    TQpCrop2PlusToolControl& Control() const { return *Tool->ActiveControl(); }
    TQpCrop2PlusTool* Tool = nullptr;
    TQpCropTool* Hidden = nullptr;
};

TEST_F(CropToolTest, ADrawnRatioRectangleCropsOnAClickOutsideAsOneStepThatUndoRestores)
{
    TQpGraphicsView* view = OpenImage(TestImage(200, 150), QSize(400, 300));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    Frame().rbFoto->click();
    Frame().cmbFoto->setCurrentText(QStringLiteral("3x2 (6x9 9x6 15x10 30x20 45x30)"));
    ASSERT_EQ(Tool->Ratio().Width, 3);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();

    // The press, two moves and release make the same 100 x 40 drag as the HoldToRatio case, so the
    // 3:2 rule gives a 60 x 40 rectangle.
    Press(view, {10, 10});
    Move(view, {60, 30}, Qt::LeftButton);
    Move(view, {110, 50}, Qt::LeftButton);
    Release(view, {110, 50});
    EXPECT_EQ(Tool->CropRect(), (TQpRect{10, 10, 70, 50}));
    EXPECT_EQ(Control().State(), TQpCrop2PlusToolControl::kPlaced);
    // The status panel shows the rectangle's width.
    EXPECT_EQ(Editor->WStatusPanel->text(), QStringLiteral("60"));

    // Dragging the body keeps the size and stays inside the image.
    Press(view, {40, 30});
    Move(view, {400, 30}, Qt::LeftButton);
    Release(view, {400, 30});
    EXPECT_EQ(Tool->CropRect(), (TQpRect{140, 10, 200, 50}));

    EXPECT_FALSE(Editor->CanUndo()) << "no undo under a placed rectangle";
    // A click outside the placed rectangle commits the crop to 60 x 40 as one history step.
    Press(view, {20, 120});
    Release(view, {20, 120});
    EXPECT_EQ(Document().Width(), 60);
    EXPECT_EQ(Document().Height(), 40);
    EXPECT_EQ(Document().History().Position(), steps + 1);
    EXPECT_EQ(Control().State(), TQpCrop2PlusToolControl::kIdle);
    Editor->Undo();
    EXPECT_EQ(Document().Width(), 200);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    Editor->Redo();
    EXPECT_EQ(Document().Width(), 60);
}

TEST_F(CropToolTest, EscCancelsEnterCropsAndATypedWidthStaysInsideTheImage)
{
    TQpGraphicsView* view = OpenImage(TestImage(1000, 100), QSize(400, 300));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    const std::size_t steps = Document().History().Position();
    Drag(view, {{5, 5}, {50, 40}});
    ASSERT_EQ(Control().State(), TQpCrop2PlusToolControl::kPlaced);
    Key(view, Qt::Key_Escape);
    EXPECT_EQ(Control().State(), TQpCrop2PlusToolControl::kIdle);
    EXPECT_EQ(Document().History().Position(), steps);
    EXPECT_EQ(Document().Width(), 1000);

    Drag(view, {{5, 5}, {50, 40}});
    Tool->SetCropRect({900, 5, 950, 40});
    // Starting from the left edge at 900, a width of 300 would end at 1200, past the image's 1000.
    // The rectangle is therefore shifted to 700 to 1000.
    Frame().WidthEdit->setValue(300);
    EXPECT_EQ(Tool->CropRect(), (TQpRect{700, 5, 1000, 40}));
    // The spin box refuses 5000 and shows the rectangle's 300 again.
    Frame().WidthEdit->setValue(5000);
    EXPECT_EQ(Frame().WidthEdit->value(), 300) << "wider than the image: the rectangle's own width";
    // Return crops to the typed width.
    Key(view, Qt::Key_Return);
    EXPECT_EQ(Document().Width(), 300);
    EXPECT_EQ(Document().History().Position(), steps + 1);
}

TEST_F(CropToolTest, TheHiddenCropToolCropsAsOneStepAndOnlyNamesTheScriptPoints)
{
    TQpGraphicsView* view = OpenImage(TestImage(120, 80), QSize(400, 300));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Hidden->Visible());
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();
    // A rectangle from 10 to 50 gives a 40-pixel-wide image.
    Hidden->Crop({10, 20, 50, 60});
    EXPECT_EQ(Document().Width(), 40);
    EXPECT_EQ(Document().History().Position(), steps + 1);
    // This rectangle lies wholly outside the 40 x 40 image that is now open.
    Hidden->Crop({500, 500, 600, 600});
    EXPECT_EQ(Document().History().Position(), steps + 1) << "nothing of the image left: no step";
    Editor->Undo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    // Running CROPPERFORM through the hidden tool's words returns false.
    EXPECT_FALSE(RunDemoWord(Hidden->DemoWords(), QStringLiteral("CROP"), QStringLiteral("CROPPERFORM"), {}));
}

} // namespace
