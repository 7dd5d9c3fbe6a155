/*
 * Keeps a finished free rotation as one undo step that holds the whole picture before and after.
 * The constructor takes over the before buffer and copies the document's current, already turned
 * pixels as the after side. It then resets the document's undo base and modified flag. Undo and
 * Redo both go through Apply, which resizes the document when the sizes differ, copies the pixels
 * in, and lets the rotation tool reset its angle. Only then do the base class's Undo or Redo run.
 */
#include "tools/rotation/Rotation3CommandState.h"

#include "documents/QpGraphicsDocument.h"
#include "framework/WaitCursor.h"
#include "tools/rotation/Rotation3Tool.h"

TQpRotation3CommandState::TQpRotation3CommandState(TQpGraphicsTool* tool, TQpGraphicsDocument& document,
                                                   TQpPixelBuffer before)
    : TQpCustomGraphicsCommandState(tool, {0, 0, document.Width(), document.Height()}, document),
      m_before(std::move(before))
{
    // If there are no current pixels or the buffer cannot be sized, m_after stays empty.
    // Complete() then reports false, and Finish does not add the step.
    if (const TQpPixels* current = document.CurrentPixels();
        current && m_after.SetFormatAndBounds(pfBGR24, current->GetBounds()))
        m_after.CopyFrom(*current);
    document.ResetUndoBase();
    document.SetUnmodified(false);
}

void TQpRotation3CommandState::Apply(const TQpPixelBuffer& image)
{
    TWaitCursor wait;
    TQpGraphicsDocument& document = Document();
    const TQpRect bounds = image.GetBounds();
    // The document is resized only when the stored side differs in size. If resizing fails, Apply
    // returns before copying, so the pixels are never copied into a document of the wrong size.
    if ((document.Width() != bounds.Width() || document.Height() != bounds.Height()) &&
        !document.SetImageSize(bounds.Width(), bounds.Height(), false))
        return;
    document.CurrentPixels()->CopyFrom(image);
    document.ResetUndoBase();
    document.InvalidateImageRect(bounds);
    document.SetUnmodified(false);
    // Tool() is a plain tool pointer that may be null or of another class, hence the checked cast.
    if (auto* tool = dynamic_cast<TQpRotation3Tool*>(Tool()))
        tool->ResetAngle();
}

void TQpRotation3CommandState::Undo()
{
    Apply(m_before);
    TQpCustomGraphicsCommandState::Undo();
}

void TQpRotation3CommandState::Redo()
{
    Apply(m_after);
    TQpCustomGraphicsCommandState::Redo();
}
