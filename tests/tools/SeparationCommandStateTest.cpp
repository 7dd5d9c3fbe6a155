// The cut-out tool's undo steps keep the document's undo base equal to the image while copying only
// their rectangle: after every kind of step, undo and redo (a Separate's rectangle is only the
// undecided area), after a change of size, and for a new step recorded after an undo.

#include "cutout/MarkedRegion.h"
#include "tools/SeparationToolTestSupport.h"
#include "tools/ToolTestSupport.h"
#include "tools/separation/SeparationTool.h"

#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>

namespace {

using septest::DiscImage;
using septest::TOtherTool;
using tooltest::Snapshot;

std::vector<TQpPoint> Circle(int cx, int cy, int radius)
{
    std::vector<TQpPoint> path;
    for (int step = 0; step <= 720; ++step) {
        const double angle = step * 3.14159265358979 / 360.0;
        path.push_back({cx + static_cast<int>(std::lround(radius * std::cos(angle))),
                        cy + static_cast<int>(std::lround(radius * std::sin(angle)))});
    }
    return path;
}

class SeparationCommandStateTest : public tooltest::TToolTest
{
protected:
    void CreateModules() override
    {
        AddTool(Tool);
        AddTool(Other);
    }

    TQpGraphicsDocument& Document() const { return *Editor->ActiveGraphicsDocument(); }
    std::size_t Steps() const { return Document().History().Position(); }
    // The undo base and the image agree in every byte.
    bool BaseFollowsImage() const
    {
        return Snapshot(Document().UndoBase()) == Snapshot(*Document().CurrentPixels());
    }

    // Edge regime over the disc: everything unknown, then a cleaned ring of `radius`.
    TQpGraphicsView* MarkRing(int radius)
    {
        TQpGraphicsView* view = OpenImage(DiscImage(64, 16), QSize(120, 120));
        if (!view)
            return nullptr;
        Editor->SetActiveTool(Tool);
        Tool->SetArea(TQpSeparationTool::kUnknown);
        Tool->FillAt({3, 3});
        Tool->SetArea(TQpSeparationTool::kCleaning);
        Tool->SetSize(5);
        Drag(view, Circle(32, 32, radius));
        return view;
    }

    TQpSeparationTool* Tool = nullptr;
    TOtherTool* Other = nullptr;
};

TEST_F(SeparationCommandStateTest, EveryStepUndoAndRedoLeavesTheUndoBaseEqualToTheImage)
{
    TQpGraphicsView* view = OpenImage(DiscImage(64, 16), QSize(120, 120));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    ASSERT_EQ(Tool->Regime(), TQpSeparationTool::kEdge);

    // Each action makes one step; the image after each is kept to compare undo and redo with.
    struct TAction
    {
        const char* Name;
        std::function<void()> Run;
        bool Partial = false; // its step's rectangle is less than the image
    };
    const std::vector<TAction> actions = {
        {"fill with unknown",
         [&] {
             Tool->SetArea(TQpSeparationTool::kUnknown);
             Tool->FillAt({3, 3});
         }},
        {"clean a ring",
         [&] {
             Tool->SetArea(TQpSeparationTool::kCleaning);
             Tool->SetSize(9);
             Drag(view, Circle(32, 32, 16));
         },
         true},
        // Its rectangle is the undecided area; the marks outside it are split and put back.
        {"separate", [&] { Tool->Separate(); }, true},
        {"show the effect", [&] { Tool->SwitchToEffect(); }},
        {"swap", [&] { Tool->Swap(); }},
        {"monochrome background", [&] { Tool->BackgroundEffectTntRadioGroupClick(3); }},
        {"back to the marks", [&] { Tool->SwitchToEdge(); }},
        {"clear", [&] { Tool->Clear(); }},
    };
    std::vector<std::vector<std::uint8_t>> images = {Snapshot(*Document().CurrentPixels())};
    for (const TAction& action : actions) {
        const std::size_t steps = Steps();
        action.Run();
        ASSERT_EQ(Steps(), steps + 1) << action.Name;
        EXPECT_TRUE(BaseFollowsImage()) << action.Name;
        const auto* step =
            dynamic_cast<const TQpCustomGraphicsCommandState*>(Document().History().NextUndoState());
        ASSERT_NE(step, nullptr) << action.Name;
        if (action.Partial) {
            EXPECT_NE(step->Rect(), (TQpRect{0, 0, 64, 64})) << action.Name;
        }
        images.push_back(Snapshot(*Document().CurrentPixels()));
    }
    for (std::size_t i = actions.size(); i > 0; --i) {
        Editor->Undo();
        EXPECT_EQ(Snapshot(*Document().CurrentPixels()), images[i - 1]) << "undo of " << actions[i - 1].Name;
        EXPECT_TRUE(BaseFollowsImage()) << "undo of " << actions[i - 1].Name;
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        Editor->Redo();
        EXPECT_EQ(Snapshot(*Document().CurrentPixels()), images[i + 1]) << "redo of " << actions[i].Name;
        EXPECT_TRUE(BaseFollowsImage()) << "redo of " << actions[i].Name;
    }

    // Back to just after the separation, a new stroke is recorded from the base the undos left and
    // undone to exactly that image.
    for (std::size_t i = actions.size(); i > 3; --i)
        Editor->Undo();
    ASSERT_EQ(Snapshot(*Document().CurrentPixels()), images[3]);
    // Cleaning marks outside the separation's rectangle.
    Tool->SetArea(TQpSeparationTool::kCleaning);
    Drag(view, {{5, 60}, {20, 60}});
    ASSERT_EQ(Steps(), 4u);
    EXPECT_TRUE(BaseFollowsImage());
    Editor->Undo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), images[3]);
    EXPECT_TRUE(BaseFollowsImage());
}

TEST_F(SeparationCommandStateTest, AStepOverAMillionPointsIsCopiedInBandsAndUndoneAndRedoneExactly)
{
    TQpGraphicsView* view = OpenImage(DiscImage(1100, 300), QSize(200, 200));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    Tool->SetArea(TQpSeparationTool::kUnknown);
    Tool->FillAt({3, 3});
    Tool->SetArea(TQpSeparationTool::kCleaning);
    Tool->SetSize(9);
    Drag(view, Circle(550, 550, 530));
    auto shownLabels = [this] {
        std::vector<std::uint8_t> labels;
        for (const std::uint16_t point : septest::Labels(Tool->Region()))
            labels.push_back(static_cast<std::uint8_t>(point >> 8));
        return labels;
    };
    const auto imageBefore = Snapshot(*Document().CurrentPixels());
    const auto labelsBefore = shownLabels();
    Tool->Separate();
    ASSERT_EQ(Steps(), 3u);
    const auto imageAfter = Snapshot(*Document().CurrentPixels());
    const auto pointsAfter = septest::Labels(Tool->Region());
    const auto* step =
        dynamic_cast<const TQpCustomGraphicsCommandState*>(Document().History().NextUndoState());
    ASSERT_NE(step, nullptr);
    EXPECT_GT(step->Rect().Width() * step->Rect().Height(), 1 << 20) << "more than one band";

    Editor->Undo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), imageBefore);
    EXPECT_EQ(shownLabels(), labelsBefore);
    EXPECT_TRUE(BaseFollowsImage());
    Editor->Redo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), imageAfter);
    EXPECT_EQ(septest::Labels(Tool->Region()), pointsAfter);
    EXPECT_TRUE(BaseFollowsImage());
}

TEST_F(SeparationCommandStateTest, UndoAndRedoAfterAChangeOfSizeKeepTheBaseEqualToTheImage)
{
    TQpGraphicsView* view = OpenImage(DiscImage(64, 16), QSize(120, 120));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    Tool->SetArea(TQpSeparationTool::kUnknown);
    Tool->FillAt({3, 3});
    Tool->SetArea(TQpSeparationTool::kCleaning);
    Tool->SetSize(9);
    Drag(view, Circle(32, 32, 16));
    Tool->Separate();
    ASSERT_EQ(Steps(), 3u);

    // Another tool's crop: the steps' rectangles now reach past the image.
    Document().Crop({0, 0, 40, 64});
    Document().NotifyImageChanged(Other, {0, 0, 40, 64});
    ASSERT_EQ(Document().Width(), 40);
    EXPECT_TRUE(BaseFollowsImage());
    for (int i = 0; i < 3; ++i) {
        Editor->Undo();
        EXPECT_TRUE(BaseFollowsImage()) << "undo " << i;
    }
    for (int i = 0; i < 3; ++i) {
        Editor->Redo();
        EXPECT_TRUE(BaseFollowsImage()) << "redo " << i;
    }
    // A base of other bounds than the image (as a failed copy leaves it) is given the whole image.
    ASSERT_TRUE(Document().UndoBase().SetFormatAndBounds(pfBGR24, {0, 0, 3, 3}));
    Editor->Undo();
    EXPECT_TRUE(BaseFollowsImage());
}

TEST_F(SeparationCommandStateTest, ASeparationOverAnEarlierOneAndEachEffectChangeUndoAndRedoExactly)
{
    TQpGraphicsView* view = MarkRing(20);
    ASSERT_NE(view, nullptr);
    Tool->Separate();
    // A second ring inside the first: its separation decides the inner disc otherwise, so its stored
    // labels differ from those it replaces.
    Drag(view, Circle(32, 32, 9));
    const auto labelsBefore = septest::Labels(Tool->Region());
    const auto imageBefore = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Steps();
    Tool->Separate();
    ASSERT_EQ(Steps(), steps + 1);
    const auto labelsAfter = septest::Labels(Tool->Region());
    const auto imageAfter = Snapshot(*Document().CurrentPixels());
    ASSERT_NE(labelsAfter, labelsBefore);
    // The step keeps the boundary it drew, not its rectangle.
    const auto* step = dynamic_cast<const TQpSeparationCommandState*>(Document().History().NextUndoState());
    ASSERT_TRUE(step && step->Changes());
    EXPECT_LT(step->Changes()->ChangedPoints(), 64u * 64u / 8);
    EXPECT_LT(step->Changes()->ChangedPixels(), 64u * 64u / 8);
    for (int round = 0; round < 2; ++round) {
        Editor->Undo();
        EXPECT_EQ(septest::Labels(Tool->Region()), labelsBefore) << round;
        EXPECT_EQ(Snapshot(*Document().CurrentPixels()), imageBefore) << round;
        EXPECT_TRUE(septest::CountsAgree(Tool->Region())) << round;
        EXPECT_TRUE(BaseFollowsImage()) << round;
        Editor->Redo();
        EXPECT_EQ(septest::Labels(Tool->Region()), labelsAfter) << round;
        EXPECT_EQ(Snapshot(*Document().CurrentPixels()), imageAfter) << round;
        EXPECT_TRUE(septest::CountsAgree(Tool->Region())) << round;
        EXPECT_TRUE(BaseFollowsImage()) << round;
    }

    Tool->SwitchToEffect();
    ASSERT_TRUE(Tool->Region().HasLabel(kLabelResultBackground));
    for (const int effect : {3, 2, 1, 0, 2}) {
        const auto shown = Snapshot(*Document().CurrentPixels());
        Tool->BackgroundEffectTntRadioGroupClick(effect);
        const auto changed = Snapshot(*Document().CurrentPixels());
        ASSERT_NE(changed, shown) << effect;
        Editor->Undo();
        EXPECT_EQ(Snapshot(*Document().CurrentPixels()), shown) << effect;
        EXPECT_TRUE(BaseFollowsImage()) << effect;
        Editor->Redo();
        EXPECT_EQ(Snapshot(*Document().CurrentPixels()), changed) << effect;
        EXPECT_TRUE(BaseFollowsImage()) << effect;
    }
}

TEST_F(SeparationCommandStateTest, AnAbortedSeparationLeavesTheHistoryAsBeforeWithoutItsRedoSteps)
{
    TQpGraphicsView* view = MarkRing(20);
    ASSERT_NE(view, nullptr);
    Tool->Separate();
    Drag(view, Circle(32, 32, 9));
    Editor->Undo();
    ASSERT_TRUE(Document().History().CanRedo());
    const auto labels = septest::Labels(Tool->Region());
    const auto image = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Steps();
    const std::size_t count = Document().History().Count();

    QTimer abort;
    bool aborted = false;
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (Tool->Separating() && !aborted) {
            aborted = true;
            Tool->Frame()->AbortTBXButton->click();
        }
    });
    abort.start(0);
    Tool->Separate();
    abort.stop();

    ASSERT_TRUE(aborted);
    // Stored labels too: the run wrote them everywhere before it stopped.
    EXPECT_EQ(septest::Labels(Tool->Region()), labels);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), image);
    EXPECT_TRUE(septest::CountsAgree(Tool->Region()));
    EXPECT_TRUE(BaseFollowsImage());
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Document().History().Count(), count - 1);
    EXPECT_FALSE(Document().History().CanRedo());
    // The step below is undone from exactly the state it left.
    Editor->Undo();
    EXPECT_TRUE(BaseFollowsImage());
    Editor->Redo();
    EXPECT_EQ(septest::Labels(Tool->Region()), labels);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), image);
}

} // namespace
