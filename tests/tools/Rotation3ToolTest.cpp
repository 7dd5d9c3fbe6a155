// The free rotation tool through real pointer input: a drawn line previews without touching the image,
// lines add up, Finishing is one undo step that restores the exact image, Cancel and the script words
// without a rotation change nothing, and the auto crop leaves no white corner or gives up on thin images.

#include "tools/rotation/Rotation3Tool.h"
#include "imaging/FreeRotation.h"
#include "model/Straighten.h"
#include "tools/ToolTestSupport.h"
#include "tools/rotation/Rotation3Frame.h"

#include <QCheckBox>
#include <QToolButton>
#include <cmath>

namespace {

using namespace tooltest;

class Rotation3ToolTest : public TToolTest
{
protected:
    void CreateModules() override { AddTool(Tool); }
    TQpGraphicsDocument& Document() const { return *Editor->ActiveGraphicsDocument(); }
    // The picture turned by theta from `source` as the command line does it.
    static std::vector<std::uint8_t> Expected(const QImage& source, long double theta, bool autoCrop,
                                              int& width, int& height)
    {
        TQpGraphicsImage image;
        TQpPixelBuffer pixels;
        pixels.SetFormatAndBounds(pfBGR24, {0, 0, source.width(), source.height()});
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const QRgb c = source.pixel(x, y);
                std::uint8_t* p = pixels.PixelPtr(x, y);
                p[0] = static_cast<std::uint8_t>(qBlue(c));
                p[1] = static_cast<std::uint8_t>(qGreen(c));
                p[2] = static_cast<std::uint8_t>(qRed(c));
            }
        image.SetImageSize(source.width(), source.height(), false);
        EXPECT_TRUE(StraightenImage(image, pixels, theta, 2, autoCrop).Done);
        width = image.Width();
        height = image.Height();
        return Snapshot(*image.CurrentPixels());
    }
    TQpRotation3Tool* Tool = nullptr;
};

TEST_F(Rotation3ToolTest, LinesPreviewAndAddUpFinishingIsOneStepThatUndoRestoresExactly)
{
    const QImage source = TestImage(160, 100);
    TQpGraphicsView* view = OpenImage(source, QSize(400, 300));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();

    // Nearly level, drawn right to left and left to right: each is levelled.
    Drag(view, {{10, 20}, {60, 25}, {110, 30}});
    const long double first = RotationStep(0, 0, 100, 10);
    EXPECT_NEAR(static_cast<double>(Tool->Angle()), static_cast<double>(first), 1e-3);
    EXPECT_TRUE(Tool->Rotating());
    EXPECT_GT(Tool->Preview().Width, 0);
    EXPECT_EQ(Document().Width(), 160) << "the image waits for Finishing";
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    EXPECT_FALSE(Editor->CanUndo()) << "no undo while a rotation runs";

    Drag(view, {{100, 60}, {20, 52}});
    const long double sum = Tool->Angle();
    EXPECT_NEAR(static_cast<double>(sum), static_cast<double>(first + RotationStep(100, 60, 20, 52)), 2e-3);

    Tool->Frame()->FinishingTBXButton->click();
    EXPECT_FALSE(Tool->Rotating());
    EXPECT_EQ(Document().History().Position(), steps + 1);
    int width = 0, height = 0;
    const auto expected = Expected(source, sum, false, width, height);
    EXPECT_EQ(Document().Width(), width);
    EXPECT_EQ(Document().Height(), height);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), expected) << "one render by the summed angle";

    // The finished picture sits centred in the view like any opened one.
    const TQpRect shown = view->MapMode().SourceToTarget(TQpRect{0, 0, width, height});
    const QRect client = view->ClientRect();
    EXPECT_NEAR(shown.Left, (client.width() - shown.Width()) / 2, 1);
    EXPECT_NEAR(shown.Top, (client.height() - shown.Height()) / 2, 1);

    Editor->Undo();
    EXPECT_EQ(Document().Width(), 160);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    Editor->Redo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), expected);
}

TEST_F(Rotation3ToolTest, ShortStraightLinesAndCancelChangeNothing)
{
    TQpGraphicsView* view = OpenImage(TestImage(120, 90), QSize(400, 300));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();

    // Without a rotation the script words have nothing to finish or cancel.
    EXPECT_TRUE(
        RunDemoWord(Tool->DemoWords(), QStringLiteral("ROTATION3"), QStringLiteral("ROTATION3CANCEL"), {}));
    RunDemoWord(Tool->DemoWords(), QStringLiteral("ROTATION3"), QStringLiteral("ROTATION3FINISHING"), {});
    Drag(view, {{10, 10}, {14, 13}}); // shorter than 7 pixels
    Drag(view, {{10, 10}, {80, 10}}); // already level
    EXPECT_FALSE(Tool->Rotating());
    EXPECT_EQ(Document().History().Position(), steps);

    Drag(view, {{10, 10}, {80, 30}});
    ASSERT_TRUE(Tool->Rotating());
    Tool->Frame()->CancelTBXButton->click();
    EXPECT_FALSE(Tool->Rotating());
    EXPECT_EQ(Document().History().Position(), steps);
    EXPECT_EQ(Document().Width(), 120);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    EXPECT_FALSE(Editor->ToolLocked());
}

TEST_F(Rotation3ToolTest, AutoCropKeepsNoWhiteCornerAndGivesUpOnThinImages)
{
    const QImage source = TestImage(200, 120, 0x336699);
    TQpGraphicsView* view = OpenImage(source, QSize(400, 300));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    RunDemoWord(Tool->DemoWords(), QStringLiteral("ROTATION3"), QStringLiteral("ROTATION3AUTOCROP"),
                {TQpDemoArgument{QStringLiteral("1"), true, 1.0}});
    EXPECT_TRUE(Tool->Frame()->AutoCropTBXCheckBox->isChecked());
    Drag(view, {{10, 10}, {110, 30}});
    EXPECT_FALSE(Tool->PreviewCropRect().IsEmpty());
    Tool->Finish();
    const TQpPixels& pixels = *Document().CurrentPixels();
    EXPECT_LT(Document().Width(), 200);
    for (const TQpPoint corner :
         {TQpPoint{0, 0}, TQpPoint{pixels.Width - 1, 0}, TQpPoint{0, pixels.Height - 1},
          TQpPoint{pixels.Width - 1, pixels.Height - 1}})
        EXPECT_NE(PixelAt(pixels, corner.X, corner.Y), 0xFFFFFFu) << corner.X << "," << corner.Y;

    // A picture two pixels wide turned by 45 degrees: whatever is kept is a real rectangle, all covered.
    int width = 0, height = 0;
    const auto thin = Expected(TestImage(2, 1000), std::atan(1.0L), true, width, height);
    int turnedWidth = 0, turnedHeight = 0;
    RotatedSize(2, 1000, std::atan(1.0L), turnedWidth, turnedHeight);
    EXPECT_TRUE(width >= 1 && height >= 1 && width <= turnedWidth && height <= turnedHeight);
    for (std::size_t i = 0; i + 2 < thin.size(); i += 3)
        ASSERT_FALSE(thin[i] == 255 && thin[i + 1] == 255 && thin[i + 2] == 255) << "a white pixel kept";
}

} // namespace
