// The text tool's presence in a view: drawing the frame, moving and sizing it by its handles with the
// mirroring an edge dragged across the opposite one gives, applying and cancelling, and painting the
// dotted frame with its inverted handles.

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "tools/OverlayDrawing.h"
#include "tools/text/TextTool.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace {

// Orders each pair of edges so that Left <= Right and Top <= Bottom, without changing the area
// covered; for example {10, 5, 2, 8} becomes {2, 5, 10, 8}.
TQpRect Normalised(TQpRect r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

// The handle's centre in view pixels; the right and bottom edges are the last pixels inside.
QPoint HandlePoint(const TQpRect& r, int code)
{
    // Right and Bottom are exclusive edges, so one is taken off to reach the last pixel inside; a
    // frame {0, 0, 10, 10} gives right 9 and midX 4.
    const int right = r.Right - 1, bottom = r.Bottom - 1;
    const int midX = (r.Left + right) / 2, midY = (r.Top + bottom) / 2;
    // Codes 4 to 10 run clockwise from top-centre to left-middle, and 11, like any other code,
    // falls to the top-left corner.
    switch (code) {
    case 4:
        return {midX, r.Top};
    case 5:
        return {right, r.Top};
    case 6:
        return {right, midY};
    case 7:
        return {right, bottom};
    case 8:
        return {midX, bottom};
    case 9:
        return {r.Left, bottom};
    case 10:
        return {r.Left, midY};
    default:
        return {r.Left, r.Top};
    }
}

// Code 3, the frame's interior, moves every edge, so the whole frame translates, while each handle
// code moves only the edges it sits on.
bool MovesLeft(int code)
{
    return code == 3 || code == 9 || code == 10 || code == 11;
}
bool MovesRight(int code)
{
    return code == 3 || code == 5 || code == 6 || code == 7;
}
bool MovesTop(int code)
{
    return code == 3 || code == 4 || code == 5 || code == 11;
}
bool MovesBottom(int code)
{
    return code == 3 || code == 7 || code == 8 || code == 9;
}

} // namespace

TQpTextToolControl::TQpTextToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view)
    : TQpGraphicsToolControl(tool, view)
{
    TQpViewObject::SetVisible(true);
}

TQpTextTool& TQpTextToolControl::TextTool() const
{
    return static_cast<TQpTextTool&>(*Tool());
}

TQpRect TQpTextToolControl::ImageBounds() const
{
    return {0, 0, View().Document().Width(), View().Document().Height()};
}

int TQpTextToolControl::HitCode(const TQpRect& frame, QPoint point)
{
    // Handles are tested before the interior and in order 4 to 11, so on a small frame where
    // handles overlap, the first code in that order wins, and a handle beats a click inside.
    for (int code = 4; code <= 11; ++code) {
        const QPoint h = HandlePoint(frame, code);
        if (std::abs(point.x() - h.x()) <= 4 && std::abs(point.y() - h.y()) <= 4)
            return code;
    }
    // Returns 3 inside the frame and 0 outside it and away from every handle.
    if (point.x() >= frame.Left && point.x() < frame.Right && point.y() >= frame.Top &&
        point.y() < frame.Bottom)
        return 3;
    return 0;
}

void TQpTextToolControl::Reset()
{
    m_state = kNone;
    m_hit = 0;
    View().update();
}

bool TQpTextToolControl::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active())
        return false;
    if (button != Qt::LeftButton)
        return true;
    TQpTextTool& tool = TextTool();
    const TQpPoint at = View().ClientToImage(point);
    // With nothing placed, a press outside the image is ignored, and a press inside starts the
    // edit with a one-pixel frame at the press point.
    if (m_state == kNone) {
        const TQpRect image = ImageBounds();
        if (at.X < image.Left || at.Y < image.Top || at.X >= image.Right || at.Y >= image.Bottom)
            return true;
        tool.BeginDocumentEdit(&View());
        m_anchor = at;
        m_state = kDrawing;
        tool.SetFrame({at.X, at.Y, at.X + 1, at.Y + 1}, false, false, true);
        View().update();
    } else if (m_state == kPlaced) {
        // The frame is mapped to view pixels before the test, because the handle tolerance and
        // HitCode's bounds are in view pixels.
        m_hit = HitCode(View().MapMode().SourceToTarget(tool.FrameRect()), point);
        // A press away from the frame keeps the placed state, and the release then applies the
        // text.
        if (m_hit >= 3) {
            m_anchor = at;
            // The frame and mirror flags at the press are kept so that each move is computed
            // afresh from them rather than adding up.
            m_start = tool.FrameRect();
            m_startMirrorX = tool.MirrorX();
            m_startMirrorY = tool.MirrorY();
            m_state = kDragging;
        }
    }
    return true;
}

bool TQpTextToolControl::MouseMove(Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active() || (m_state != kDrawing && m_state != kDragging))
        return false;
    TQpTextTool& tool = TextTool();
    const TQpPoint at = View().ClientToImage(point);
    if (m_state == kDrawing) {
        const TQpRect spanned = Normalised({m_anchor.X, m_anchor.Y, at.X, at.Y});
        // Dragging left of or above the anchor sets the mirror flag for that axis, and the frame
        // is clipped to the image.
        tool.SetFrame(IntersectRect(spanned, ImageBounds()), at.X < m_anchor.X, at.Y < m_anchor.Y, true);
    } else {
        const int dx = at.X - m_anchor.X, dy = at.Y - m_anchor.Y;
        TQpRect moved = m_start;
        moved.Left += MovesLeft(m_hit) ? dx : 0;
        moved.Right += MovesRight(m_hit) ? dx : 0;
        moved.Top += MovesTop(m_hit) ? dy : 0;
        moved.Bottom += MovesBottom(m_hit) ? dy : 0;
        // An edge dragged across the opposite one turns the text over on that axis.
        const bool mirrorX = m_startMirrorX != (moved.Right < moved.Left);
        const bool mirrorY = m_startMirrorY != (moved.Bottom < moved.Top);
        moved = Normalised(moved);
        // A moved frame may leave the image; a sized one stays inside.
        if (m_hit != 3)
            moved = IntersectRect(moved, ImageBounds());
        // The last flag is false only when the whole frame is moved.
        tool.SetFrame(moved, mirrorX, mirrorY, m_hit != 3);
    }
    View().update();
    return true;
}

bool TQpTextToolControl::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active())
        return false;
    TQpTextTool& tool = TextTool();
    // Ending a draw or drag returns to the placed state, and a frame narrower or shorter than 2 is
    // cancelled.
    if (m_state == kDrawing || m_state == kDragging) {
        m_state = kPlaced;
        const TQpRect frame = tool.FrameRect();
        if (frame.Width() < 2 || frame.Height() < 2)
            tool.Cancel();
        View().update();
        return true;
    }
    if (m_state == kPlaced) {
        // With the text placed, a right release cancels it, and a left release away from the frame
        // and its handles applies it.
        if (button == Qt::RightButton)
            tool.Cancel();
        else if (button == Qt::LeftButton &&
                 HitCode(View().MapMode().SourceToTarget(tool.FrameRect()), point) == 0)
            tool.Apply();
    }
    return true;
}

bool TQpTextToolControl::KeyDown(int key, Qt::KeyboardModifiers)
{
    if (!Tool() || !Active() || m_state != kPlaced)
        return false;
    // 13 and 27 are the Enter and Escape character codes, and any other key is left unhandled.
    if (key == 13)
        TextTool().Apply();
    else if (key == 27)
        TextTool().Cancel();
    else
        return false;
    return true;
}

bool TQpTextToolControl::SetCursor(Qt::KeyboardModifiers, QPoint point, int& cursor)
{
    if (!Tool() || !Active())
        return false;
    if (m_state == kNone) {
        cursor = kCursorCross;
        return true;
    }
    // While drawing or dragging, no cursor is chosen here.
    if (m_state != kPlaced)
        return false;
    return HandleCursor(HitCode(View().MapMode().SourceToTarget(TextTool().FrameRect()), point), cursor);
}

TQpRect TQpTextToolControl::OverlayBounds(const TQpMapMode& mapMode) const
{
    if (!Tool() || m_state == kNone)
        return {};
    // The image and the frame are covered in target coordinates and grown by 5, which reaches past
    // the handle centres on the frame's edges.
    return Grown(
        UnionRect(mapMode.SourceToTarget(ImageBounds()), mapMode.SourceToTarget(TextTool().FrameRect())), 5);
}

void TQpTextToolControl::PaintOverlay(TQpViewCanvas& canvas)
{
    if (!Tool() || m_state == kNone || !canvas.Painter)
        return;
    const TQpRect rect = canvas.MapMode.SourceToTarget(TextTool().FrameRect());
    if (rect.IsEmpty())
        return;
    // Handles are drawn only in the placed state, so while drawing or dragging only the frame is
    // shown.
    DrawPlacedRect(*canvas.Painter, rect, m_state == kPlaced ? &HandlePoint : nullptr);
}
