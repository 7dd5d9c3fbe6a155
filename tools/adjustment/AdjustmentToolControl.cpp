// The adjustment tool's presence in a view: while the preview runs on this view's document it paints the
// working copy over the image, stretched without smoothing, so the document's pixels stay as they are.

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsView.h"
#include "tools/adjustment/AdjustmentTool.h"

#include <QImage>
#include <QPainter>

TQpAdjustmentToolControl::TQpAdjustmentToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view)
    : TQpGraphicsToolControl(tool, view)
{
    SetFlag(kPaintsContent, true);
    SetFlag(kPaintsOverlay, false);
    TQpViewObject::SetVisible(true);
}

const TQpAdjustmentTool* TQpAdjustmentToolControl::AdjustmentTool() const
{
    const auto* tool = static_cast<const TQpAdjustmentTool*>(Tool());
    return tool && tool->PreviewChanges() && tool->PreviewDocument() == &View().Document() &&
                   tool->Preview().Data
               ? tool
               : nullptr;
}

TQpRect TQpAdjustmentToolControl::ContentBounds(const TQpMapMode& mapMode) const
{
    if (!AdjustmentTool())
        return {};
    return mapMode.SourceToTarget(View().Document().CropRect());
}

void TQpAdjustmentToolControl::PaintContent(TQpViewCanvas& canvas)
{
    const TQpAdjustmentTool* tool = AdjustmentTool();
    TQpGraphicsDocument& document = View().Document();
    if (!tool || !canvas.Painter || document.Width() < 1 || document.Height() < 1)
        return;
    const TQpPixelBuffer& preview = tool->Preview();
    const TQpRect crop = document.CropRect();
    const TQpRect dest = canvas.MapMode.SourceToTarget(crop);
    if (dest.IsEmpty())
        return;
    // The crop rectangle in the working copy's pixels, which may be a reduced copy of the image.
    const double scaleX = static_cast<double>(preview.Width) / document.Width();
    const double scaleY = static_cast<double>(preview.Height) / document.Height();
    const QRectF source(crop.Left * scaleX, crop.Top * scaleY, crop.Width() * scaleX, crop.Height() * scaleY);
    const QImage image(preview.Data, preview.Width, preview.Height, preview.Stride, QImage::Format_BGR888);
    canvas.Painter->save();
    canvas.Painter->setClipRegion(canvas.Clip(), Qt::IntersectClip);
    canvas.Painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.Painter->drawImage(QRectF(ToQRect(dest)), image, source);
    canvas.Painter->restore();
    canvas.ExcludeClip(ToQRect(dest));
}
