/*
 * Runs the crop tool. It keeps the crop rectangle m_cropRect and applies it to the active view as
 * one step through CropAsOneStep, working with a per-view TQpCrop2PlusToolControl made by the
 * factory set in the constructor. The frame reaches the tool through SetRatio and the width and
 * height edits. These reshape m_cropRect inside the document's crop rect and repaint the active
 * control's view, and ShowRectSize sends the size back to the editor and the frame. CropCurrent
 * and CancelDocumentEdit both end in ResetControl, which returns every control to idle and then
 * unlocks the tool.
 */
#include "tools/crop/Crop2PlusTool.h"

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "tools/crop/Crop2PlusFrame.h"
#include "tools/crop/CropCommandState.h"

#include <QAction>
#include <QComboBox>
#include <QSpinBox>

TQpCrop2PlusTool::TQpCrop2PlusTool()
{
    SetDemoName(QStringLiteral("Crop"));
    SetExclusiveSession(true);
    SetToolControlClass([](TQpGraphicsTool& tool, TQpGraphicsView& view) {
        return std::make_unique<TQpCrop2PlusToolControl>(tool, view);
    });
    CreateControls();
}

TQpCrop2PlusTool::~TQpCrop2PlusTool()
{
    // The frame was handed to the tool button and can outlive the tool; ReleaseTool stops its
    // handlers from calling into this object.
    if (m_frame)
        m_frame->ReleaseTool();
}

void TQpCrop2PlusTool::CreateControls()
{
    auto frame = std::make_unique<TQpCrop2PlusFrame>(*this);
    // The raw pointer is taken before the unique_ptr is moved into CreateToolButton.
    m_frame = frame.get();
    CreateToolButton(DemoName(), std::move(frame));
}

void TQpCrop2PlusTool::Localize()
{
    if (Button) {
        const QString caption = LocalizedString(135, QStringLiteral("Crop"));
        Button->setText(caption);
        Button->setToolTip(caption);
    }
    if (m_frame)
        m_frame->Localize();
}

TQpCrop2PlusToolControl* TQpCrop2PlusTool::ActiveControl() const
{
    // Finds the control whose view is the editor's active view; the result is null without an
    // editor, without an active view or without a matching control.
    TQpGraphicsView* view = QpGraphicsEditor ? QpGraphicsEditor->ActiveView() : nullptr;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpCrop2PlusToolControl*>(Controls(i));
            control && &control->View() == view)
            return control;
    return nullptr;
}

void TQpCrop2PlusTool::Crop(const TQpRect& rect)
{
    if (TQpGraphicsView* view = QpGraphicsEditor ? QpGraphicsEditor->ActiveView() : nullptr)
        CropAsOneStep(*this, *view, rect);
}

bool TQpCrop2PlusTool::HoldsHistory() const
{
    // A placed rectangle belongs to the image as it is; undo would pull it from under the rectangle.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpCrop2PlusToolControl*>(Controls(i));
            control && control->State() != TQpCrop2PlusToolControl::kIdle)
            return true;
    return false;
}

void TQpCrop2PlusTool::ResetControl()
{
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpCrop2PlusToolControl*>(Controls(i)))
            control->Reset();
    // The controls go back to idle first; only then is the editor's tool lock released.
    if (QpGraphicsEditor)
        QpGraphicsEditor->UnlockTool();
}

void TQpCrop2PlusTool::CropCurrent()
{
    // The crop uses m_cropRect as it stands, and the controls are reset after it.
    Crop(m_cropRect);
    ResetControl();
}

void TQpCrop2PlusTool::CancelDocumentEdit()
{
    ResetControl();
    TQpGraphicsTool::CancelDocumentEdit();
}

void TQpCrop2PlusTool::DocumentClosing(TQpGraphicsDocument* document)
{
    // Cancels only when the active view's control is in the middle of an edit on the document that
    // is closing.
    TQpCrop2PlusToolControl* control = ActiveControl();
    if (control && control->State() != TQpCrop2PlusToolControl::kIdle &&
        &control->View().Document() == document)
        CancelDocumentEdit();
}

void TQpCrop2PlusTool::SetRatio(int kind)
{
    // Kind 0, or no frame, leaves the ratio empty; otherwise it is derived from the text of the
    // current item in the photo list (kind 1) or the screen list (kind 2).
    if (kind == 0 || !m_frame)
        m_ratio = {};
    else
        m_ratio =
            RatioOfItem(kind == 1 ? m_frame->cmbFoto->currentText() : m_frame->cmbScreen->currentText());
}

void TQpCrop2PlusTool::WidthEditChange(int value)
{
    const TQpGraphicsDocument* document =
        QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    if (!document || value < 1)
        return;
    const TQpRect image = document->CropRect();
    // A width larger than the image is refused, and ShowRectSize puts the rectangle's real size
    // back into the edits.
    if (value > image.Width()) {
        ShowRectSize();
        return;
    }
    // The rectangle grows to the right while it fits; otherwise it is pinned to the image's right
    // edge. With image Right 800, Left 600 and value 300, 900 is not below 800, so Right becomes
    // 800 and Left becomes 500.
    if (m_cropRect.Left + value < image.Right) {
        m_cropRect.Right = m_cropRect.Left + value;
    } else {
        m_cropRect.Right = image.Right;
        m_cropRect.Left = m_cropRect.Right - value;
    }
    if (TQpCrop2PlusToolControl* control = ActiveControl())
        control->View().update();
}

void TQpCrop2PlusTool::HeightEditChange(int value)
{
    const TQpGraphicsDocument* document =
        QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    if (!document || value < 1)
        return;
    const TQpRect image = document->CropRect();
    if (value > image.Height()) {
        ShowRectSize();
        return;
    }
    // Same as the width case on the vertical axis: extend downward, or pin to the image's bottom
    // edge and move Top up.
    if (m_cropRect.Top + value < image.Bottom) {
        m_cropRect.Bottom = m_cropRect.Top + value;
    } else {
        m_cropRect.Bottom = image.Bottom;
        m_cropRect.Top = m_cropRect.Bottom - value;
    }
    if (TQpCrop2PlusToolControl* control = ActiveControl())
        control->View().update();
}

void TQpCrop2PlusTool::ShowRectSize()
{
    // An empty rectangle shows nothing, so the edits keep their previous values.
    if (m_cropRect.IsEmpty())
        return;
    if (QpGraphicsEditor)
        QpGraphicsEditor->ShowImageSize(m_cropRect.Width(), m_cropRect.Height());
    // ShowSize blocks the frame's change handlers, so this does not loop back into WidthEditChange
    // or HeightEditChange.
    if (m_frame)
        m_frame->ShowSize(m_cropRect.Width(), m_cropRect.Height());
}

void TQpCrop2PlusTool::Record(const QString& word)
{
    if (IQpDemoPlayer* recorder = DemoRecorder()) {
        // Each recorded word becomes two lines, a MouseCurvedMove line carrying the word and then
        // the word itself.
        recorder->RecordLine(QStringLiteral("MouseCurvedMove ") + word);
        recorder->RecordLine(word);
    }
}

void TQpCrop2PlusTool::UpdateControls()
{
    TQpGraphicsTool::UpdateControls();
    if (!m_frame)
        return;
    const bool checked = QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this;
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->CanActivateTool(this);
    // The frame is enabled only while this tool is the active one and the editor allows it to be
    // activated.
    m_frame->SetControlsEnabled(enabled && checked);
    m_frame->FollowKind();
}

void TQpCrop2PlusTool::Activated()
{
    TQpGraphicsTool::Activated();
    if (OptionFrame && Visible())
        OptionFrame->raise();
}

TQpDemoWords TQpCrop2PlusTool::DemoWords()
{
    // Maps the demo player's words to the same paths the user takes: PERFORM crops the current
    // rectangle, CANCEL drops the edit.
    return {
        {"PERFORM", [this](const TQpDemoParams&) { CropCurrent(); }},
        {"CANCEL", [this](const TQpDemoParams&) { CancelDocumentEdit(); }},
    };
}
