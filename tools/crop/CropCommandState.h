#pragma once
// One crop as an undo step: the whole current and original images and the crop rectangle before it.

#include "documents/QpGraphicsCommandState.h"

class TQpGraphicsView;

class TQpCropCommandState : public TQpCustomGraphicsCommandState
{
public:
    TQpCropCommandState(TQpGraphicsTool* tool, TQpGraphicsDocument& document, const TQpRect& crop);

    void Undo() override;
    void Redo() override;

private:
    TQpRect m_savedCropRect;
    TQpPixelBuffer m_current;
    TQpPixelBuffer m_original;
};

// Crops the view's document to `rect` (intersected with the image) as one step of `tool`'s; nothing,
// and no step, when nothing of the image would be left.
bool CropAsOneStep(TQpGraphicsTool& tool, TQpGraphicsView& view, const TQpRect& rect);
