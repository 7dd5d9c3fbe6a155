/*
 * Gives each view the free rotation tool's mouse handling and drawing. A press, move and release
 * inside the picture collect a line, drawn xor in the overlay. On release its RotationStep and its
 * ends, mapped to image points, go to the tool's RotateBy. While the tool holds a preview,
 * FollowRotation sets m_showing. PaintContent then draws the preview fitted into the image's place
 * and excludes that place from further painting, and PaintOverlay darkens what an auto crop would
 * cut. PreviewRect is shared by painting, hit tests and point mapping, so all three agree on where
 * the turned picture lies.
 */
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "imaging/FreeRotation.h"
#include "tools/OverlayDrawing.h"
#include "tools/rotation/Rotation3Tool.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

TQpRotation3ToolControl::TQpRotation3ToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view)
    : TQpGraphicsToolControl(tool, view)
{
    // Without this flag PaintContent would not be asked to draw the preview.
    SetFlag(kPaintsContent, true);
    SetVisible(true);
}

TQpRotation3Tool& TQpRotation3ToolControl::RotationTool() const
{
    return static_cast<TQpRotation3Tool&>(*Tool());
}

TQpRect TQpRotation3ToolControl::ImageViewRect(const TQpMapMode& mapMode) const
{
    const TQpGraphicsDocument& document = View().Document();
    return mapMode.SourceToTarget(TQpRect{0, 0, document.Width(), document.Height()});
}

// Returns an empty rect when there is no preview or the image has no place in the view.
TQpRect TQpRotation3ToolControl::PreviewRect(const TQpMapMode& mapMode) const
{
    const TQpPixelBuffer& preview = RotationTool().Preview();
    const TQpRect place = ImageViewRect(mapMode);
    if (preview.Width < 1 || preview.Height < 1 || place.IsEmpty())
        return {};
    // The turned picture is larger than the image it comes from; it is shown whole, at one scale.
    const double scale = std::min(static_cast<double>(place.Width()) / preview.Width,
                                  static_cast<double>(place.Height()) / preview.Height);
    // For example, a place of 800×600 and a 1000×1000 preview give scale 0.6. That yields a
    // 600×600 rectangle, moved 100 right to centre it.
    const int width = std::max(1, static_cast<int>(std::lround(preview.Width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(preview.Height * scale)));
    const int left = place.Left + (place.Width() - width) / 2;
    const int top = place.Top + (place.Height() - height) / 2;
    return {left, top, left + width, top + height};
}

void TQpRotation3ToolControl::FollowRotation()
{
    // The document's own drawing stays in the view, painted over: it keeps the scroll range that the
    // image's size changes at Finishing must find.
    m_showing = Tool() && &View().Document() == RotationTool().Document() && RotationTool().Rotating() &&
                RotationTool().Preview().Width > 0;
    if (m_showing)
        SetBounds({0, 0, View().Document().Width(), View().Document().Height()});
    View().update();
}

void TQpRotation3ToolControl::Deactivate()
{
    m_drawing = false;
    TQpGraphicsToolControl::Deactivate();
}

// Only the editor's active tool starts a line, and never while a render runs.
bool TQpRotation3ToolControl::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!Tool() || !Active() || button != Qt::LeftButton || RotationTool().Busy())
        return false;
    if (!QpGraphicsEditor || QpGraphicsEditor->ActiveTool() != Tool())
        return false;
    // Over the preview every point of the view may hold the turned picture; elsewhere only the image.
    const bool inside =
        m_showing
            ? Contains(PreviewRect(View().MapMode()), {point.x(), point.y(), point.x() + 1, point.y() + 1})
            : Contains(ImageViewRect(View().MapMode()), {point.x(), point.y(), point.x() + 1, point.y() + 1});
    // A press outside is still reported as handled, but no line starts.
    if (!inside)
        return true;
    m_drawing = true;
    m_start = m_end = point;
    View().update();
    return true;
}

bool TQpRotation3ToolControl::MouseMove(Qt::KeyboardModifiers, QPoint point)
{
    if (!m_drawing)
        return false;
    m_end = point;
    View().update();
    return true;
}

bool TQpRotation3ToolControl::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!m_drawing || button != Qt::LeftButton)
        return false;
    m_drawing = false;
    m_end = point;
    // A click, or a line exactly level or upright in the view, is dropped without reaching the
    // tool.
    if (m_start.x() == m_end.x() || m_start.y() == m_end.y()) {
        View().update();
        return true;
    }
    const long double step = RotationStep(m_start.x(), m_start.y(), m_end.x(), m_end.y());
    RotationTool().RotateBy(&View(), ShownImagePoint(m_start), ShownImagePoint(m_end), step);
    View().update();
    return true;
}

// Maps a view point to image pixels, which RotateBy uses for its kShortestLine test.
TQpPoint TQpRotation3ToolControl::ShownImagePoint(QPoint point) const
{
    if (!m_showing)
        return View().ClientToImage(point);
    // Over the preview: the point of the turned picture at full size.
    const TQpRect rect = PreviewRect(View().MapMode());
    int width = 0, height = 0;
    RotatedSize(View().Document().Width(), View().Document().Height(), RotationTool().Angle(), width, height);
    // Full turned width per preview view pixel. For example, a turned width of 1200 over a
    // 600-wide rect gives 2, so a point 50 view pixels right of rect.Left maps to x = 100.
    const double scale = static_cast<double>(width) / std::max(rect.Width(), 1);
    return {static_cast<int>(std::floor((point.x() - rect.Left) * scale)),
            static_cast<int>(std::floor((point.y() - rect.Top) * scale))};
}

// Shows the wait cursor while busy and a cross over the picture. Elsewhere it returns false so
// another cursor applies.
bool TQpRotation3ToolControl::SetCursor(Qt::KeyboardModifiers, QPoint point, int& cursor)
{
    if (!Tool() || !Active())
        return false;
    if (RotationTool().Busy()) {
        cursor = kCursorWait;
        return true;
    }
    const TQpRect over = m_showing ? PreviewRect(View().MapMode()) : ImageViewRect(View().MapMode());
    if (Contains(over, {point.x(), point.y(), point.x() + 1, point.y() + 1})) {
        cursor = kCursorCross;
        return true;
    }
    return false;
}

TQpRect TQpRotation3ToolControl::OverlayBounds(const TQpMapMode& mapMode) const
{
    // Covers the whole image place plus 2 view pixels, where the line and crop overlay are drawn.
    return Grown(ImageViewRect(mapMode), 2);
}

void TQpRotation3ToolControl::PaintContent(TQpViewCanvas& canvas)
{
    if (!m_showing || !canvas.Painter)
        return;
    const TQpPixelBuffer& preview = RotationTool().Preview();
    const TQpRect dest = PreviewRect(canvas.MapMode);
    if (dest.IsEmpty())
        return;
    // The turned picture fitted into the image's place; the rest of that place is the view's background.
    const QRect place = ToQRect(ImageViewRect(canvas.MapMode));
    // The QImage only wraps the preview's bytes, without copying them. BGR888 matches the
    // preview's byte order. Smoothing is turned off, so the preview scales by nearest neighbour.
    const QImage image(preview.Data, preview.Width, preview.Height, preview.Stride, QImage::Format_BGR888);
    canvas.Painter->save();
    canvas.Painter->fillRect(place, QColor::fromRgb(TQpViewCanvas::kBackground));
    canvas.Painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.Painter->drawImage(ToQRect(dest), image);
    canvas.Painter->restore();
    // Removes the place from the clip, so later painting of the document does not cover the
    // preview.
    canvas.ExcludeClip(place);
}

void TQpRotation3ToolControl::PaintOverlay(TQpViewCanvas& canvas)
{
    if (!Tool() || !canvas.Painter)
        return;
    QPainter& painter = *canvas.Painter;
    const TQpRect crop = RotationTool().PreviewCropRect();
    if (m_showing && RotationTool().AutoCrop() && !crop.IsEmpty()) {
        const TQpRect dest = PreviewRect(canvas.MapMode);
        const TQpPixelBuffer& preview = RotationTool().Preview();
        // The crop rect is in preview pixels and is scaled to view pixels. For example, sx = 0.6
        // maps crop.Left = 50 to 30 pixels right of dest.Left.
        const double sx = static_cast<double>(dest.Width()) / preview.Width;
        const double sy = static_cast<double>(dest.Height()) / preview.Height;
        const TQpRect kept{dest.Left + static_cast<int>(std::lround(crop.Left * sx)),
                           dest.Top + static_cast<int>(std::lround(crop.Top * sy)),
                           dest.Left + static_cast<int>(std::lround(crop.Right * sx)),
                           dest.Top + static_cast<int>(std::lround(crop.Bottom * sy))};
        DarkenOutside(canvas.Pixels, dest, kept);
        painter.save();
        QPen dotted(Qt::black, 0, Qt::DotLine);
        dotted.setCosmetic(true);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        // With a black pen this mode inverts the pixels under the dots, so the border shows on any
        // colour. Width and height are reduced by 1 so the outline stays inside kept.
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        painter.drawRect(QRect(kept.Left, kept.Top, kept.Width() - 1, kept.Height() - 1));
        painter.restore();
    }
    if (m_drawing) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        // A white pen xor the picture stays visible on any colour.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(Qt::white, 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLine(m_start, m_end);
        painter.restore();
    }
}
