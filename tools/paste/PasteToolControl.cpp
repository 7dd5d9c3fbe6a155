// The paste tool's presence in a view: drawing the placement, dragging its handles and body, the
// preview rendered into the image as it moves, and commit or cancel by button and key.

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "imaging/PasteRender.h"
#include "tools/OverlayDrawing.h"
#include "tools/paste/PasteTool.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

// Orders two corners so that Left ≤ Right and Top ≤ Bottom, whichever way the mouse went. For
// example, a press at (10,20) moved to (4,30) gives {4,20,10,30}.
TQpRect Normalised(TQpPoint a, TQpPoint b)
{
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

} // namespace

TQpPasteToolControl::TQpPasteToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view)
    : TQpGraphicsToolControl(tool, view)
{
}

// Unchecked downcast. Every caller tests Tool() first, so the pointer is not null here.
TQpPasteTool& TQpPasteToolControl::PasteTool() const
{
    return static_cast<TQpPasteTool&>(*Tool());
}

// Bounds in image coordinates, taken from the document's crop rect. A new placement may only start
// from a press inside them.
TQpRect TQpPasteToolControl::ImageBounds() const
{
    return View().Document().CropRect();
}

// The placement in view client coordinates. This is the rectangle PasteHitCode tests the mouse
// point against.
TQpRect TQpPasteToolControl::ViewRect() const
{
    return View().MapMode().SourceToTarget(m_placement);
}

// Asks for a repaint only if a placement was on screen, so that the frame and handles are erased.
void TQpPasteToolControl::Reset()
{
    if (m_state != kIdle)
        View().update();
    m_state = kIdle;
}

// Invalidates the old and new placement together, grown by one pixel. The area the placement left
// is redrawn, and so is the area it now covers.
void TQpPasteToolControl::ShowPlacement(const TQpRect& placement)
{
    const TQpRect before = m_placement;
    m_placement = placement;
    // The preview is drawn over the view's picture when it paints; the photo stays as it is.
    View().InvalidateImageRect(Grown(UnionRect(before, m_placement), 1));
    View().update();
}

// Returns true whenever a tool is active, even when the press is ignored, so the view counts it as
// handled. It returns false only when there is no tool or the control is inactive.
bool TQpPasteToolControl::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active() || button != Qt::LeftButton)
        return Tool() && Active();
    TQpPasteTool& tool = PasteTool();
    // With nothing to paste, presses are swallowed and no placement starts.
    if (tool.Collection().Count() == 0)
        return true;
    const TQpPoint at = View().ClientToImage(point);
    const TQpRect image = ImageBounds();
    // A half-open test, because Right and Bottom are exclusive. On an image 100 wide, x = 99 is
    // inside and x = 100 is not.
    const bool inside = at.X >= image.Left && at.X < image.Right && at.Y >= image.Top && at.Y < image.Bottom;
    if (m_state == kIdle && inside && !tool.Object().IsEmpty()) {
        if (QpGraphicsEditor)
            QpGraphicsEditor->LockTool();
        SetVisible(true);
        // Starts as a one-pixel rectangle at the press. MouseMove grows it from m_press.
        m_placement = {at.X, at.Y, at.X + 1, at.Y + 1};
        m_anchor = m_press = at;
        // Flips are cleared because MouseMove derives them again from where the pointer lies
        // relative to the press.
        tool.Object().SetFlipX(false);
        tool.Object().SetFlipY(false);
        m_state = kDrawing;
        return true;
    }
    if (m_state == kPlaced) {
        // Hit codes above 2 start a drag. The four flags record which sides the code names: 5 sets
        // right and top, 7 sets right and bottom, 6 sets only right.
        m_hit = PasteHitCode(ViewRect(), point);
        if (m_hit > 2) {
            m_rightEdge = m_hit == 5 || m_hit == 6 || m_hit == 7;
            m_leftEdge = m_hit == 9 || m_hit == 10 || m_hit == 11;
            m_bottomEdge = m_hit == 7 || m_hit == 8 || m_hit == 9;
            m_topEdge = m_hit == 4 || m_hit == 5 || m_hit == 11;
            m_startFlips = {tool.Object().FlipX(), tool.Object().FlipY()};
            m_start = m_placement;
            // The anchor is the corner opposite the dragged sides. Dragging the left or top edge
            // pins Right or Bottom, and FitToAspect keeps that corner fixed.
            m_anchor = {m_leftEdge ? m_start.Right : m_start.Left, m_topEdge ? m_start.Bottom : m_start.Top};
            m_press = at;
            m_state = kDragging;
        }
    }
    return true;
}

bool TQpPasteToolControl::MouseMove(Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active())
        return false;
    // Moves are handled only while drawing a new placement or while dragging with a hit code above
    // 2.
    if (m_state != kDrawing && !(m_state == kDragging && m_hit > 2))
        return false;
    TQpPasteTool& tool = PasteTool();
    const TQpRect image = ImageBounds();
    TQpPoint at = View().ClientToImage(point);
    // Clamps the point to the image. std::max(0, …) keeps the clamp's upper bound non-negative on
    // an empty image, since std::clamp needs lo ≤ hi.
    at.X = std::clamp(at.X, 0, std::max(0, image.Right - 1));
    at.Y = std::clamp(at.Y, 0, std::max(0, image.Bottom - 1));
    TQpRect placement;
    TPasteFlips flips;
    if (m_state == kDrawing) {
        placement = Normalised(m_press, at);
        flips = DrawFlips(m_press, at);
    } else {
        // The drag is computed from the placement and flips at the press plus the total offset
        // since the press, not step by step from the last move.
        placement = DragPlacement(m_start, m_hit, at.X - m_press.X, at.Y - m_press.Y);
        flips = DragFlips(m_startFlips, m_hit, m_start, placement);
    }
    tool.Object().SetFlipX(flips.X);
    tool.Object().SetFlipY(flips.Y);
    // Aspect fitting is skipped for a zero width or height. Otherwise the rectangle is fitted to
    // the object's proportions around m_anchor.
    if (tool.LockAspect() && placement.Width() != 0 && placement.Height() != 0)
        placement = FitToAspect(placement, tool.Object().Width(), tool.Object().Height(), m_anchor);
    ShowPlacement(placement);
    if (!m_placement.IsEmpty() && QpGraphicsEditor)
        QpGraphicsEditor->ShowImageSize(m_placement.Width(), m_placement.Height());
    return true;
}

// The first left release after drawing or dragging only settles the placement. Committing needs a
// later click.
bool TQpPasteToolControl::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active())
        return false;
    TQpPasteTool& tool = PasteTool();
    if (button == Qt::LeftButton && (m_state == kDrawing || m_state == kDragging)) {
        m_state = kPlaced;
        View().update();
        // A placement under 2 pixels both ways, such as a click with no drag (1×1), cancels the
        // edit. A 1×50 strip stays.
        if (m_placement.Width() < 2 && m_placement.Height() < 2)
            tool.CancelDocumentEdit();
        return true;
    }
    // Once placed, a left click whose hit code is 0 commits, and a right click cancels. Any other
    // click does nothing but is still reported as handled.
    if (m_state == kPlaced) {
        if (button == Qt::LeftButton && PasteHitCode(ViewRect(), point) == 0)
            tool.CommitPlacement(m_placement);
        else if (button == Qt::RightButton)
            tool.CancelDocumentEdit();
    }
    return true;
}

bool TQpPasteToolControl::KeyDown(int key, Qt::KeyboardModifiers)
{
    // Keys are taken only while a placement waits for commit. Other keys return false so they go
    // on to other handlers.
    if (!Tool() || !Active() || m_state != kPlaced)
        return false;
    if (key == kKeyEnter) {
        PasteTool().CommitPlacement(m_placement);
        return true;
    }
    if (key == kKeyEscape) {
        PasteTool().CancelDocumentEdit();
        return true;
    }
    return false;
}

// Shows a cross before anything is placed. While drawing or dragging it returns false. Once
// placed, the cursor comes from the handle under the point.
bool TQpPasteToolControl::SetCursor(Qt::KeyboardModifiers, QPoint point, int& cursor)
{
    if (!Tool() || !Active())
        return false;
    if (m_state == kIdle) {
        cursor = kCursorCross;
        return true;
    }
    if (m_state != kPlaced)
        return false;
    return HandleCursor(PasteHitCode(ViewRect(), point), cursor);
}

TQpRect TQpPasteToolControl::OverlayBounds(const TQpMapMode& mapMode) const
{
    const TQpRect bounds = mapMode.SourceToTarget(ImageBounds());
    // Grows the bounds by 4 view pixels once placed, the state in which PaintOverlay draws the
    // handles.
    return m_state == kPlaced ? Grown(bounds, 4) : bounds;
}

// Renders the pasted object into the canvas pixels at view resolution, then draws the frame over
// it, with handles only once placed.
void TQpPasteToolControl::PaintOverlay(TQpViewCanvas& canvas)
{
    if (!Tool() || m_state == kIdle || !canvas.Painter)
        return;
    const TQpRect rect = canvas.MapMode.SourceToTarget(m_placement);
    if (rect.IsEmpty())
        return;
    // The object at the view's own resolution, so that a drag costs what the view shows.
    const TQpMapMode& map = canvas.MapMode;
    if (map.TargetExtent().X > 0 && map.TargetExtent().Y > 0) {
        TPasteViewMapping mapping;
        // The scales are image pixels per view pixel. ImageX/ImageY give the image position of
        // view pixel 0's centre, shifted by half a pixel. For example, a source extent of 200, a
        // target extent of 100 and zero origins give ScaleX 2 and ImageX = 0.5·2 − 0.5 = 0.5.
        mapping.ScaleX = double(map.SourceExtent().X) / map.TargetExtent().X;
        mapping.ScaleY = double(map.SourceExtent().Y) / map.TargetExtent().Y;
        mapping.ImageX = map.SourceOrigin().X + (0.5 - map.TargetOrigin().X) * mapping.ScaleX - 0.5;
        mapping.ImageY = map.SourceOrigin().Y + (0.5 - map.TargetOrigin().Y) * mapping.ScaleY - 0.5;
        // Only the part of the placement that lies on the image is rendered. It is grown by one
        // view pixel so partly covered pixels at its edges are included.
        const TQpRect shown = Grown(map.SourceToTarget(IntersectRect(m_placement, ImageBounds())), 1);
        RenderPastedPreview(canvas.Pixels, shown, mapping, PasteTool().Object(), m_placement,
                            PasteTool().Rotation());
    }
    DrawPlacedRect(*canvas.Painter, rect, m_state == kPlaced ? &PasteHandlePoint : nullptr);
}
