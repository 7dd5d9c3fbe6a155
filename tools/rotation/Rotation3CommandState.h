#pragma once
// A finished free rotation as one undo step: the image before (the tool's source copy) and after (the
// turned, perhaps cropped, picture). Both sides differ in size, so both are kept whole.

#include "documents/QpGraphicsCommandState.h"

class TQpRotation3CommandState : public TQpCustomGraphicsCommandState
{
public:
    // Takes `before` over and copies the current image as the after side.
    TQpRotation3CommandState(TQpGraphicsTool* tool, TQpGraphicsDocument& document, TQpPixelBuffer before);

    void Undo() override;
    void Redo() override;

    bool Complete() const { return m_before.Width > 0 && m_after.Width > 0; }

private:
    void Apply(const TQpPixelBuffer& image);

    TQpPixelBuffer m_before;
    TQpPixelBuffer m_after;
};
