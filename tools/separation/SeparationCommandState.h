#pragma once
// The undo step of the separation tool. It keeps what a cut-out step needs to go back and forth: the
// affected rectangle's pixels, points and label counts before and after, and the regimes; a separation
// keeps only what it changed, with every stored label it wrote. Steps that only change an effect or swap
// object and background keep no pixels: they are undone by applying the old effect or swapping again.

#include "cutout/BackgroundSettings.h"
#include "cutout/MarkedRegion.h"
#include "documents/QpGraphicsCommandState.h"
#include "tools/separation/SeparationChanges.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TQpSeparationTool;

// What the next undo step must undo and redo; kinds as the tool records them.
struct TSeparationRecord
{
    enum TKind : std::uint8_t
    {
        kNothing = 0,
        kStroke = 1,
        kDone = 2,
        kToEdge = 3,
        kToEffect = 4,
        kClear = 5,
        kFill = 6,
        kToFull = 7,
        kEffectParameter = 8,
        kSwap = 9,
        kSeparate = 10
    };

    TKind Kind = kNothing;
    std::uint8_t MarkLabel = 0; // kFill
    int X = 0;                  // kFill
    int Y = 0;
    TBackgroundSettings Background; // kToEffect, kEffectParameter
};

class TQpSeparationCommandState : public TQpCustomGraphicsCommandState
{
public:
    // Made right after the step, inside the tool's edit session; `rect` is the session's dirty rectangle.
    // The copies go in bands of columns with `keepAlive` called between them, so that a whole photo's
    // snapshots never hold the window up.
    TQpSeparationCommandState(TQpSeparationTool& tool, const TQpRect& rect, TQpGraphicsDocument& document,
                              const std::function<void()>& keepAlive = {});

    void Undo() override;
    void Redo() override;

    const TSeparationRecord& Before() const { return m_before; }
    const TSeparationRecord& After() const { return m_after; }
    // A separation's changes; null for every other step.
    const TSeparationChanges* Changes() const { return m_changes.get(); }

private:
    struct TSnapshot
    {
        TQpPixelBuffer Pixels;
        TLabelCounts Counts{};
        TPointGrid Points;
        int Regime = 0;
    };

    void RestoreSnapshot(const TSnapshot& snapshot);
    // What undo and redo share once the region is in its new state.
    void Finish(bool redone);
    bool ToolWasActive() const;

    TQpSeparationTool& m_tool;
    TSeparationRecord m_before;
    TSeparationRecord m_after;
    TSnapshot m_beforeSnapshot;
    TSnapshot m_afterSnapshot;
    std::unique_ptr<TSeparationChanges> m_changes;
};
