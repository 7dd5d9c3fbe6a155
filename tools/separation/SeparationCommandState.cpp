#include "tools/separation/SeparationCommandState.h"

#include "cutout/SeparationRun.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "tools/separation/SeparationTool.h"

#include <algorithm>

namespace {

// Undo and redo repaint their whole rectangle at the end and never process messages on the way.
class TQuietHost : public ISeparationHost
{
public:
    void Repaint(const TQpRect&) override {}
    void ProcessMessages() override {}
    bool AbortRequested() override { return false; }
};

bool UndoneBySnapshot(TSeparationRecord::TKind kind)
{
    return kind != TSeparationRecord::kEffectParameter && kind != TSeparationRecord::kSwap;
}

bool RedoneBySnapshot(TSeparationRecord::TKind kind)
{
    return kind == TSeparationRecord::kNothing || kind == TSeparationRecord::kStroke ||
           kind == TSeparationRecord::kSeparate;
}

// About 4 MB of points and 3 MB of pixels a band: a few milliseconds of copying.
constexpr std::size_t kBandPoints = std::size_t{1} << 20;

// Calls `copy` for bands of whole columns of `rect`, left to right, and `keepAlive` between them.
void ForEachBand(const TQpRect& rect, const std::function<void()>& keepAlive,
                 const std::function<void(const TQpRect&)>& copy)
{
    if (rect.IsEmpty()) {
        copy(rect);
        return;
    }
    const int columns =
        static_cast<int>(std::max<std::size_t>(1, kBandPoints / static_cast<std::size_t>(rect.Height())));
    for (int left = rect.Left; left < rect.Right; left += columns) {
        if (left > rect.Left && keepAlive)
            keepAlive();
        copy({left, rect.Top, std::min(left + columns, rect.Right), rect.Bottom});
    }
}

void CopyOut(TQpPixelBuffer& buffer, const TQpRect& rect, const TQpPixels& source,
             const std::function<void()>& keepAlive)
{
    if (rect.IsEmpty() || !buffer.SetFormatAndBounds(source.Format, rect))
        return;
    ForEachBand(rect, keepAlive,
                [&](const TQpRect& band) { buffer.CopyRect(band.Left, band.Top, band, source); });
}

// The region's points of `rect`, backed-up or current, band by band into one grid.
void CopyPoints(const TMarkedRegion& region, bool backup, const TQpRect& rect, TLabelCounts& counts,
                TPointGrid& grid, const std::function<void()>& keepAlive)
{
    const TQpRect area = IntersectRect(rect, region.Bounds());
    grid.clear();
    if (!area.IsEmpty())
        grid.reserve(static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()));
    TPointGrid band;
    ForEachBand(area, keepAlive, [&](const TQpRect& columns) {
        if (backup)
            region.CopyBackup(counts, columns, band);
        else
            region.CopyCurrent(counts, columns, band);
        grid.insert(grid.end(), band.begin(), band.end());
    });
}

} // namespace

TQpSeparationCommandState::TQpSeparationCommandState(TQpSeparationTool& tool, const TQpRect& rect,
                                                     TQpGraphicsDocument& document,
                                                     const std::function<void()>& keepAlive)
    : TQpCustomGraphicsCommandState(&tool, IntersectRect(tool.Region().Bounds(), rect), document),
      m_tool(tool), m_before(tool.BeforeRecord()), m_after(tool.AfterRecord())
{
    TMarkedRegion& region = tool.Region();
    const TQpRect& area = Rect();
    TQpPixels* current = document.CurrentPixels();
    const bool separation = m_after.Kind == TSeparationRecord::kSeparate;
    if (separation) {
        m_changes = std::make_unique<TSeparationChanges>();
        m_changes->Read(region, area, document.UndoBase(), current, keepAlive);
        m_beforeSnapshot.Regime = tool.PreviousRegime();
        m_afterSnapshot.Regime = tool.Regime();
    } else {
        if (UndoneBySnapshot(m_before.Kind)) {
            CopyOut(m_beforeSnapshot.Pixels, area, document.UndoBase(), keepAlive);
            CopyPoints(region, true, area, m_beforeSnapshot.Counts, m_beforeSnapshot.Points, keepAlive);
            m_beforeSnapshot.Regime = tool.PreviousRegime();
        }
        if (RedoneBySnapshot(m_after.Kind)) {
            if (current)
                CopyOut(m_afterSnapshot.Pixels, area, *current, keepAlive);
            CopyPoints(region, false, area, m_afterSnapshot.Counts, m_afterSnapshot.Points, keepAlive);
            m_afterSnapshot.Regime = tool.Regime();
        }
    }
    // The base differs from the image only where the step changed it.
    if (!m_changes || !m_changes->WritePixels(document.UndoBase(), true))
        ForEachBand(area, keepAlive, [&document](const TQpRect& band) { document.SyncUndoBase(band); });
    tool.SetPreviousRegime(tool.Regime());
    // A separation's stored labels reach beyond its rectangle; an effect leaves the points as they were.
    if (m_after.Kind != TSeparationRecord::kEffectParameter)
        ForEachBand(separation ? region.Bounds() : area, keepAlive,
                    [&region](const TQpRect& band) { region.Backup(band); });
    document.SetUnmodified(false);
}

bool TQpSeparationCommandState::ToolWasActive() const
{
    if (!QpGraphicsEditor)
        return false;
    // The editor puts the active tool aside while it undoes; it is then the previous tool.
    TQpGraphicsTool* active = QpGraphicsEditor->ActiveTool();
    return active == &m_tool || (!active && QpGraphicsEditor->PreviousTool() == &m_tool);
}

void TQpSeparationCommandState::RestoreSnapshot(const TSnapshot& snapshot)
{
    if (TQpPixels* current = Document().CurrentPixels(); current && snapshot.Pixels.Data)
        current->CopyFrom(snapshot.Pixels);
    m_tool.SetRegime(snapshot.Regime);
    m_tool.Region().Restore(snapshot.Counts, Rect(), snapshot.Points);
}

void TQpSeparationCommandState::Undo()
{
    const bool wasActive = ToolWasActive();
    m_tool.AttachRegion(&Document());
    TQuietHost host;
    switch (m_before.Kind) {
    case TSeparationRecord::kEffectParameter:
        m_tool.ApplyEffectRecord(m_before);
        break;
    case TSeparationRecord::kSwap:
        m_tool.SwapResult(host);
        break;
    default:
        if (m_changes) {
            m_changes->Apply(m_tool.Region(), Document().CurrentPixels(), false);
            m_tool.SetRegime(m_beforeSnapshot.Regime);
        } else {
            RestoreSnapshot(m_beforeSnapshot);
        }
        break;
    }
    Finish(false);
    TQpCustomGraphicsCommandState::Undo();
    Document().SetUnmodified(false);
    if (QpGraphicsEditor)
        QpGraphicsEditor->RepeatFlag = !m_tool.Region().IsEmpty() && !wasActive;
}

void TQpSeparationCommandState::Redo()
{
    const bool wasActive = ToolWasActive();
    m_tool.AttachRegion(&Document());
    TMarkedRegion& region = m_tool.Region();
    TQuietHost host;
    switch (m_after.Kind) {
    case TSeparationRecord::kNothing:
    case TSeparationRecord::kStroke:
        RestoreSnapshot(m_afterSnapshot);
        break;
    case TSeparationRecord::kSeparate:
        if (m_changes) {
            m_changes->Apply(region, Document().CurrentPixels(), true);
            m_tool.SetRegime(m_afterSnapshot.Regime);
        }
        break;
    case TSeparationRecord::kDone:
        region.ClearMarks();
        m_tool.SetRegime(m_tool.MarkingRegime());
        break;
    case TSeparationRecord::kToEdge:
        // The regime goes with its marks, as for the switch to Effect.
        m_tool.SetRegime(TQpSeparationTool::kEdge);
        m_tool.ConvertToEdge(host);
        break;
    case TSeparationRecord::kToEffect:
        m_tool.SetRegime(TQpSeparationTool::kEffect);
        m_tool.ApplyEffectParameter(m_after);
        m_tool.ShowResult(m_after.Background.Effect, host);
        break;
    case TSeparationRecord::kClear:
        m_tool.ClearLabels(host);
        break;
    case TSeparationRecord::kFill:
        if (m_after.X >= 0 && m_after.Y >= 0 && m_after.X < region.Width() && m_after.Y < region.Height())
            region.FloodFill(m_after.X, m_after.Y, m_after.MarkLabel);
        break;
    case TSeparationRecord::kToFull:
        m_tool.SetRegime(TQpSeparationTool::kFull);
        m_tool.ConvertToFull(host);
        break;
    case TSeparationRecord::kEffectParameter:
        m_tool.ApplyEffectRecord(m_after);
        break;
    case TSeparationRecord::kSwap:
        m_tool.SwapResult(host);
        break;
    }
    Finish(true);
    TQpCustomGraphicsCommandState::Redo();
    Document().SetUnmodified(false);
    if (QpGraphicsEditor)
        QpGraphicsEditor->RepeatFlag = !region.IsEmpty() && !wasActive;
}

void TQpSeparationCommandState::Finish(bool redone)
{
    TQpGraphicsDocument& document = Document();
    document.InvalidateImageRect(Rect());
    // Undo and redo change pixels only inside the rectangle, as the step itself did: a separation
    // shows its marks outside the undecided area again as they were, and a change of size since the
    // step left the base equal to the image (or of other bounds, when it is copied whole). A
    // separation's pixels changed only where it keeps them.
    if (!m_changes || !m_changes->WritePixels(document.UndoBase(), redone))
        document.SyncUndoBase(Rect());
    m_tool.SetPreviousRegime(m_tool.Regime());
    // A new effect or its parameter redraws pixels only; the points stay as they were.
    if ((redone ? m_after.Kind : m_before.Kind) == TSeparationRecord::kEffectParameter)
        return;
    TMarkedRegion& region = m_tool.Region();
    // A separation's stored labels reach beyond its rectangle.
    region.Backup(m_after.Kind == TSeparationRecord::kSeparate ? region.Bounds() : Rect());
}
