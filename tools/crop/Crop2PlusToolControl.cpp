// The crop tool's presence in a view: drawing, moving and sizing the rectangle, and painting it with the
// outside darkened and its handles.

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "tools/OverlayDrawing.h"
#include "tools/crop/Crop2PlusTool.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace {

// Which corner the pointer is at from the press point: the one the ratio is held from.
int CornerCode(TQpPoint press, TQpPoint pointer)
{
    // The result uses MoveEdges' handle codes: 7 is the bottom-right corner, 5 top-right, 9
    // bottom-left and 11 top-left. A tie on an axis goes to the left or top side, so press (10,10)
    // with pointer (10,12) gives 9.
    if (pointer.X > press.X)
        return pointer.Y > press.Y ? 7 : 5;
    return pointer.Y > press.Y ? 9 : 11;
}

// Orders the two points into Left<=Right and Top<=Bottom, so a drag up and to the left still
// yields a valid rectangle: (20,5) and (10,10) give {10,5,20,10}.
TQpRect Normalised(TQpPoint a, TQpPoint b)
{
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// The start rectangle's edges moved by d for handle `code`, not normalised.
TQpRect MoveEdges(TQpRect r, int code, int dx, int dy)
{
    // Handle codes by the edges they move: 4 top, 6 right, 8 bottom, 10 left; the corners 5, 7, 9
    // and 11 move two edges each. Code 5 with dx 3 and dy -2 turns {0,0,10,10} into {0,-2,13,10}.
    if (code == 4 || code == 5 || code == 11)
        r.Top += dy;
    if (code == 5 || code == 6 || code == 7)
        r.Right += dx;
    if (code == 7 || code == 8 || code == 9)
        r.Bottom += dy;
    if (code == 9 || code == 10 || code == 11)
        r.Left += dx;
    return r;
}

} // namespace

TQpCrop2PlusToolControl::TQpCrop2PlusToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view)
    : TQpGraphicsToolControl(tool, view)
{
}

TQpCrop2PlusTool& TQpCrop2PlusToolControl::CropTool() const
{
    // Precondition: the control's tool must be a TQpCrop2PlusTool, because the cast is not
    // checked.
    return static_cast<TQpCrop2PlusTool&>(*Tool());
}

TQpRect TQpCrop2PlusToolControl::ImageBounds() const
{
    // This is the document's own crop rectangle, which every rectangle the tool draws is kept
    // inside. It is not the tool's rectangle.
    return View().Document().CropRect();
}

TQpRect TQpCrop2PlusToolControl::ViewRect() const
{
    // Hit tests run in view coordinates, so the tool's image-space rectangle is mapped before it
    // is compared with the client point.
    return View().MapMode().SourceToTarget(CropTool().CropRect());
}

void TQpCrop2PlusToolControl::Reset()
{
    m_state = kIdle;
    View().update();
}

bool TQpCrop2PlusToolControl::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint point)
{
    // While idle, a press inside the image locks the tool in the editor and starts a one-pixel
    // rectangle. Right and Bottom are exclusive, as the >= tests show, so a press at (5,7) gives
    // {5,7,6,8}, which is never empty.
    if (!Tool() || !Active())
        return false;
    const TQpPoint at = View().ClientToImage(point);
    const TQpRect image = ImageBounds();
    if (m_state == kIdle) {
        if (at.X < image.Left || at.Y < image.Top || at.X >= image.Right || at.Y >= image.Bottom)
            return true; // a press outside the image starts nothing
        if (QpGraphicsEditor)
            QpGraphicsEditor->LockTool();
        m_press = at;
        CropTool().SetCropRect({at.X, at.Y, at.X + 1, at.Y + 1});
        m_state = kDrawing;
        View().update();
        return true;
    }
    if (m_state == kPlaced) {
        // Codes above 2 start a move (3) or a handle drag (4 to 11) from the rectangle as it is
        // now. A press outside the rectangle (code 0) does nothing here, because MouseUp decides
        // between crop and cancel.
        m_hit = CropHitCode(ViewRect(), point);
        if (m_hit > 2) {
            m_press = at;
            m_start = CropTool().CropRect();
            m_state = kDragging;
            View().update();
        }
    }
    return true;
}

bool TQpCrop2PlusToolControl::MouseMove(Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active() || (m_state != kDrawing && m_state != kDragging))
        return false;
    TQpCrop2PlusTool& tool = CropTool();
    const TQpPoint at = View().ClientToImage(point);
    const TQpRect image = ImageBounds();
    const TQpRect current = tool.CropRect();
    TQpRect next = current;
    if (m_state == kDrawing) {
        // The rectangle from the press to the pointer is held to the ratio from the dragged
        // corner. When the result leaves the image, the last rectangle is kept, so clipping never
        // breaks the ratio.
        next = HoldToRatio(Normalised(m_press, at), tool.Ratio(), CornerCode(m_press, at));
        if (!Contains(image, next))
            next = current;
        next = IntersectRect(next, image);
    } else if (m_hit == 3) {
        // A move keeps the size and clamps the offset. With an image from 0 to 100, a width of 30
        // and a start left of 60, a drag of +20 gives 80, which is clamped to 70.
        const int w = m_start.Width(), h = m_start.Height();
        const int left = std::clamp(m_start.Left + at.X - m_press.X, image.Left, image.Right - w);
        const int top = std::clamp(m_start.Top + at.Y - m_press.Y, image.Top, image.Bottom - h);
        next = {left, top, left + w, top + h};
    } else if (m_hit > 3) {
        // The total offset from the press is always applied to m_start, not step by step, so
        // repeated moves do not build up rounding drift.
        next =
            HoldToRatio(MoveEdges(m_start, m_hit, at.X - m_press.X, at.Y - m_press.Y), tool.Ratio(), m_hit);
        if (!Contains(image, next))
            next = current;
        next = IntersectRect(next, image);
        if (next.IsEmpty())
            next = current; // a drag that would empty it is ignored
    }
    if (next != current) {
        tool.SetCropRect(next);
        View().update();
    }
    // The size display is refreshed on every move, even when the rectangle did not change.
    tool.ShowRectSize();
    return true;
}

bool TQpCrop2PlusToolControl::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active())
        return false;
    TQpCrop2PlusTool& tool = CropTool();
    // A release outside a placed rectangle crops with the left button and cancels with the right;
    // other buttons do nothing. Each choice is recorded before it is carried out.
    if (m_state == kPlaced && CropHitCode(ViewRect(), point) == 0) {
        if (button == Qt::LeftButton) {
            tool.Record(QStringLiteral("CropPerform"));
            tool.CropCurrent();
        } else if (button == Qt::RightButton) {
            tool.Record(QStringLiteral("CropCancel"));
            tool.CancelDocumentEdit();
        }
        return true;
    }
    // Ending a draw or a drag leaves the rectangle placed, which is the only state where handles
    // and the crop-or-cancel release apply.
    if (m_state == kDrawing || m_state == kDragging) {
        m_state = kPlaced;
        View().update();
    }
    return true;
}

bool TQpCrop2PlusToolControl::KeyDown(int key, Qt::KeyboardModifiers)
{
    // While idle, keys are not handled here. In any other state, every key is consumed.
    if (!Tool() || !Active() || m_state == kIdle)
        return false;
    // Key 27 cancels and key 13 crops, each recorded first; any other key is swallowed without
    // effect.
    if (key == 27) {
        CropTool().Record(QStringLiteral("CropCancel"));
        CropTool().CancelDocumentEdit();
    } else if (key == 13) {
        CropTool().Record(QStringLiteral("CropPerform"));
        CropTool().CropCurrent();
    }
    return true;
}

bool TQpCrop2PlusToolControl::SetCursor(Qt::KeyboardModifiers, QPoint point, int& cursor)
{
    if (!Tool() || !Active())
        return false;
    if (m_state == kIdle) {
        cursor = kCursorCross;
        return true;
    }
    // During drawing or dragging this returns false and sets no cursor.
    if (m_state != kPlaced)
        return false;
    return HandleCursor(CropHitCode(ViewRect(), point), cursor);
}

TQpRect TQpCrop2PlusToolControl::OverlayBounds(const TQpMapMode& mapMode) const
{
    // The bounds are the whole image in view coordinates, grown by 5 only when placed, the only
    // state in which PaintOverlay draws handles.
    const TQpRect bounds = mapMode.SourceToTarget(ImageBounds());
    return m_state == kPlaced ? Grown(bounds, 5) : bounds;
}

void TQpCrop2PlusToolControl::PaintOverlay(TQpViewCanvas& canvas)
{
    if (!Tool() || m_state == kIdle || !canvas.Painter)
        return;
    const TQpRect rect = canvas.MapMode.SourceToTarget(CropTool().CropRect());
    if (rect.IsEmpty())
        return;
    // While the rectangle is still being drawn, only its outline is painted. The outside is
    // darkened once it is placed or dragged, and handles appear only when it is placed.
    if (m_state == kPlaced || m_state == kDragging) {
        DarkenOutside(canvas.Pixels, canvas.MapMode.SourceToTarget(ImageBounds()), rect);
    }
    DrawPlacedRect(*canvas.Painter, rect, m_state == kPlaced ? &CropHandlePoint : nullptr);
}
