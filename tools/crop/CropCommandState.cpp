/*
 * The undo step for a crop and the helper that makes one. The constructor snapshots the document's
 * current and original images and its crop rectangle before anything is cut; Undo puts those back,
 * and Redo crops again to the stored rectangle. CropAsOneStep clips the rectangle to the image,
 * opens an edit session when the tool is not already editing this document, and adds the step
 * before cropping, so the snapshot holds the uncut image.
 */
#include "tools/crop/CropCommandState.h"

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsView.h"
#include "framework/WaitCursor.h"

TQpCropCommandState::TQpCropCommandState(TQpGraphicsTool* tool, TQpGraphicsDocument& document,
                                         const TQpRect& crop)
    : TQpCustomGraphicsCommandState(tool, crop, document), m_savedCropRect(document.CropRect())
{
    document.SnapshotImages(m_current, &m_original);
    document.SetUnmodified(false);
}

void TQpCropCommandState::Undo()
{
    TWaitCursor wait;
    Document().RestoreImages(m_current, &m_original);
    Document().SetCropRect(m_savedCropRect);
    TQpCustomGraphicsCommandState::Undo();
}

void TQpCropCommandState::Redo()
{
    TWaitCursor wait;
    Document().Crop(Rect());
    Document().SetUnmodified(false);
    TQpCustomGraphicsCommandState::Redo();
}

bool CropAsOneStep(TQpGraphicsTool& tool, TQpGraphicsView& view, const TQpRect& rect)
{
    TQpGraphicsDocument& document = view.Document();
    // Nothing of the image left: no step, the image as it was.
    const TQpRect kept = IntersectRect(rect, document.CropRect());
    if (kept.IsEmpty())
        return false;
    TWaitCursor wait;
    if (tool.Document() != &document)
        tool.BeginDocumentEdit(&view);
    // The step must be built before document.Crop, because its constructor takes the snapshot that
    // Undo restores.
    document.AddCommand(std::make_unique<TQpCropCommandState>(&tool, document, kept));
    document.Crop(kept);
    tool.EndDocumentEdit();
    return true;
}
