/*
 * Runs a free rotation as an edit session on one document. The first line that RotateBy accepts
 * starts the session: StartRotation copies the picture as it was into m_source and a view-sized
 * copy into m_reduced. Each line adds to m_angle, and RenderPreview turns m_reduced into m_preview
 * and its auto-crop rectangle, while the document keeps its pixels. Finish renders m_source
 * through StraightenImage into the document and records a command state that takes m_source over.
 * CancelRotation restores the document. m_busy blocks re-entry during renders, and Repaint makes
 * every control of this tool follow the preview.
 */
#include "tools/rotation/Rotation3Tool.h"

#include "core/QpSDF.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/CommonDataModule.h"
#include "framework/Localizer.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "framework/WaitCursor.h"
#include "imaging/FreeRotation.h"
#include "imaging/Geometry.h"
#include "model/Straighten.h"
#include "tools/rotation/Rotation3CommandState.h"
#include "tools/rotation/Rotation3Frame.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// The settings node's identifier and the key of its one value, the auto-crop switch.
constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{FF89E438-3F5B-4DE3-B4C3-7F198D62F6C5}");
constexpr std::uint32_t kAutoCropValue = 1;
// A line shorter than this (image pixels) is taken for a slip of the hand.
constexpr double kShortestLine = 7;
// The preview never holds more pixels than this, whatever the zoom: it is redrawn after every line.
constexpr double kPreviewPixels = 2.0e6;

// The status-bar meter during the final render; the window repaints now and then, but takes no input
// until the render is done.
class TRenderMeter : public IProgressMeter
{
public:
    void Start(int steps) override
    {
        if (ProgressMeter)
            ProgressMeter->Start(steps);
        m_clock.start();
    }
    // At most every 100 ms, queued events are processed except user input, so the window repaints
    // during a long render. Clicks and keys wait until it ends.
    void Step() override
    {
        if (ProgressMeter)
            ProgressMeter->Step();
        if (m_clock.elapsed() > 100) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            m_clock.restart();
        }
    }

private:
    QElapsedTimer m_clock;
};

} // namespace

// Registers a factory that gives each view its own TQpRotation3ToolControl. The frame is created
// before SetAutoCrop so that the check box shows the initial value.
TQpRotation3Tool::TQpRotation3Tool()
{
    SetVisibleInPlugInMode(false);
    SetDemoName(QStringLiteral("Rotation3"));
    SetExclusiveSession(true);
    SetToolControlClass([](TQpGraphicsTool& tool, TQpGraphicsView& view) {
        return std::make_unique<TQpRotation3ToolControl>(tool, view);
    });
    CreateControls();
    SetAutoCrop(false);
}

// The frame may outlive the tool. Releasing its pointer makes its handlers stop calling into a
// destroyed tool.
TQpRotation3Tool::~TQpRotation3Tool()
{
    if (m_frame)
        m_frame->ReleaseTool();
}

void TQpRotation3Tool::CreateControls()
{
    auto frame = std::make_unique<TQpRotation3Frame>(*this);
    m_frame = frame.get();
    CreateToolButton(DemoName(), std::move(frame));
}

// True only while the document's open edit session belongs to this tool.
bool TQpRotation3Tool::Rotating() const
{
    return Document() && Document()->EditSessionActive() && Document()->EditingTool() == this;
}

// Repaint lets each control show or hide the crop overlay at once.
void TQpRotation3Tool::SetAutoCrop(bool value)
{
    m_autoCrop = value;
    if (m_frame)
        m_frame->ShowAutoCrop(value);
    Repaint();
}

bool TQpRotation3Tool::StartRotation(TQpGraphicsView* view)
{
    BeginDocumentEdit(view);
    const TQpPixelBuffer* base = UndoBase();
    const TQpPixels* current = CurrentPixels();
    // The undo base is the picture before this session; a document that shares it with the original
    // has none, and then the current pixels are that picture.
    const TQpPixels* before = base && base->Width > 0 ? static_cast<const TQpPixels*>(base) : current;
    // On failure the session just begun is cancelled through the base class. This class's
    // CancelDocumentEdit would take the CancelRotation path, which expects m_source to be filled.
    if (!before || before->Width < 1 || !m_source.SetFormatAndBounds(pfBGR24, before->GetBounds())) {
        TQpGraphicsTool::CancelDocumentEdit();
        return false;
    }
    m_source.CopyFrom(*before);
    // The preview starts at the view's own scale of the picture, never above the preview's pixel budget.
    const TQpRect shown = view->MapMode().SourceToTarget(m_source.GetBounds());
    // The reduction factor is the view's scale of the image. For example, 4000 image pixels shown
    // 1000 wide give 0.25, still capped by kPreviewPixels.
    if (!ReduceForPreview(m_source, static_cast<double>(shown.Width()) / m_source.Width, kPreviewPixels,
                          m_reduced)) {
        TQpGraphicsTool::CancelDocumentEdit();
        return false;
    }
    m_angle = 0;
    if (QpGraphicsEditor)
        QpGraphicsEditor->LockTool();
    return true;
}

void TQpRotation3Tool::RotateBy(TQpGraphicsView* view, TQpPoint start, TQpPoint end, long double step)
{
    // A busy tool or a line under kShortestLine only repaints, which clears the drawn line. A view
    // on another document is ignored while a session runs.
    if (m_busy || !view || Distance(start, end) < kShortestLine) {
        Repaint();
        return;
    }
    if (Document() && &view->Document() != Document())
        return;
    TQpBusyScope busy;
    // Set before UpdateControls so the frame is disabled for the whole render.
    m_busy = true;
    UpdateControls();
    if (!Rotating() && !StartRotation(view)) {
        m_busy = false;
        UpdateControls();
        return;
    }
    // Angles add up, and the preview is always rendered again from m_reduced, the unturned
    // picture. Each line is measured on the picture shown, so its step is added to the angle
    // already shown.
    m_angle += step;
    RenderPreview();
    m_busy = false;
    UpdateControls();
    Repaint();
}

// On failure the preview is emptied, so FollowRotation (which needs Width > 0) stops showing it.
// The size on the status bar is that of the full source turned by m_angle, not the preview's.
void TQpRotation3Tool::RenderPreview()
{
    std::vector<std::uint8_t> uncovered;
    if (!RenderRotation(m_reduced, m_angle, 0, m_preview, uncovered)) {
        m_preview.Release();
        m_previewCrop = {};
        return;
    }
    m_previewCrop = AutoCropRect(uncovered, m_preview.Width, m_preview.Height);
    if (QpGraphicsEditor) {
        int width = 0, height = 0;
        RotatedSize(m_source.Width, m_source.Height, m_angle, width, height);
        QpGraphicsEditor->ShowImageSize(width, height);
    }
}

void TQpRotation3Tool::Finish()
{
    if (!Rotating() || m_busy)
        return;
    TQpGraphicsDocument& document = *Document();
    TQpBusyScope busy;
    TWaitCursor wait;
    m_busy = true;
    UpdateControls();
    TRenderMeter meter;
    const TStraightenResult result = StraightenImage(document, m_source, m_angle, 2, m_autoCrop, &meter);
    // Resets the status meter once the render has returned.
    if (ProgressMeter)
        ProgressMeter->Start(0);
    // m_busy is cleared before CancelRotation, which does nothing while busy.
    if (!result.Done) {
        // The picture as it was: the size and pixels of the source copy, no step.
        m_busy = false;
        CancelRotation();
        QpApplication->ShowMessageBox(LocalizedString(4040, QStringLiteral("The picture cannot be turned")) +
                                          QStringLiteral(": ") + QString::fromStdString(result.Failure) +
                                          QStringLiteral("."),
                                      framework::kMbIconStop);
        return;
    }
    // Built while the document holds the turned pixels, which the state copies as its after side.
    // m_source is moved in as the before side.
    auto state = std::make_unique<TQpRotation3CommandState>(this, document, std::move(m_source));
    document.InvalidateImageRect({0, 0, document.Width(), document.Height()});
    document.CancelEdit();
    ClearSession();
    // A step is recorded only when both sides hold pixels. EndRotation afterwards releases
    // whatever is left in m_source.
    if (state->Complete())
        document.AddCommand(std::move(state));
    EndRotation();
    m_busy = false;
    UpdateControls();
}

// Restores the picture as it was before the first line and ends the session. Does nothing without
// a rotation or while busy.
void TQpRotation3Tool::CancelRotation()
{
    if (!Rotating() || m_busy)
        return;
    TQpGraphicsDocument& document = *Document();
    // The pixels never changed while lines were drawn; only a failed final render may have resized them.
    if (document.Width() != m_source.Width || document.Height() != m_source.Height) {
        if (document.SetImageSize(m_source.Width, m_source.Height, false))
            document.CurrentPixels()->CopyFrom(m_source);
        document.ResetUndoBase();
        document.CancelEdit();
        ClearSession();
    } else {
        TQpGraphicsTool::CancelDocumentEdit();
    }
    EndRotation();
    // Invalidates and reports the whole image, since the preview may have covered all of it.
    document.InvalidateImageRect({0, 0, document.Width(), document.Height()});
    if (QpGraphicsEditor)
        QpGraphicsEditor->ShowImageSize(document.Width(), document.Height());
}

// A session of this tool is undone through CancelRotation, which also releases the buffers. Other
// sessions use the base behaviour.
void TQpRotation3Tool::CancelDocumentEdit()
{
    if (Rotating())
        CancelRotation();
    else
        TQpGraphicsTool::CancelDocumentEdit();
}

// Clears all session state. The editor's tool lock is released only if this tool is still the
// active one.
void TQpRotation3Tool::EndRotation()
{
    m_angle = 0;
    m_source.Release();
    m_reduced.Release();
    m_preview.Release();
    m_previewCrop = {};
    if (QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this)
        QpGraphicsEditor->UnlockTool();
    Repaint();
}

void TQpRotation3Tool::ResetAngle()
{
    // A running rotation keeps its angle, which is measured from m_source rather than from the
    // document's pixels.
    if (!Rotating())
        m_angle = 0;
}

// Walks every control of the tool. Those of this class show or drop the preview and repaint their
// view.
void TQpRotation3Tool::Repaint()
{
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpRotation3ToolControl*>(Controls(i)))
            control->FollowRotation();
}

void TQpRotation3Tool::Record(const QString& word, const QString& line)
{
    // Each action is recorded as two demo lines, a pointer move to the named widget and then the
    // command.
    if (IQpDemoPlayer* recorder = DemoRecorder()) {
        recorder->RecordLine(QStringLiteral("MouseCurvedMove ") + word);
        recorder->RecordLine(line);
    }
}

void TQpRotation3Tool::AutoCropTBXCheckBoxChange(bool checked)
{
    SetAutoCrop(checked);
    Record(QStringLiteral("Rotation3AutoCrop"), QStringLiteral("Rotation3AutoCrop ") + (checked ? '1' : '0'));
}

void TQpRotation3Tool::FinishingTBXButtonClick()
{
    // Recorded before Finish runs, so the demo line comes before anything Finish itself causes.
    Record(QStringLiteral("Rotation3Finishing"), QStringLiteral("Rotation3Finishing"));
    Finish();
}

void TQpRotation3Tool::CancelTBXButtonClick()
{
    Record(QStringLiteral("Rotation3Cancel"), QStringLiteral("Rotation3Cancel"));
    CancelRotation();
}

void TQpRotation3Tool::Activated()
{
    TQpGraphicsTool::Activated();
    if (OptionFrame && Visible())
        OptionFrame->raise();
}

void TQpRotation3Tool::DocumentOpened(TQpGraphicsDocument* document)
{
    TQpGraphicsTool::DocumentOpened(document);
    m_angle = 0;
    m_previewCrop = {};
}

void TQpRotation3Tool::DocumentClosing(TQpGraphicsDocument* document)
{
    if (Rotating() && Document() == document)
        CancelRotation();
}

void TQpRotation3Tool::DocumentSaving(TQpGraphicsDocument* document)
{
    // What is saved is what the user sees: the turned picture, finished first.
    if (Rotating() && Document() == document)
        Finish();
}

void TQpRotation3Tool::Localize()
{
    if (Button) {
        const QString caption = LocalizedString(2822, QStringLiteral("Rotation"));
        Button->setText(caption);
        Button->setToolTip(caption);
    }
    if (m_frame)
        m_frame->Localize();
}

// The frame is enabled only for the active tool that the editor may activate and that is not busy.
// Finishing and Cancel also need a running rotation. While rotating, the editor's tool is locked,
// and otherwise it is unlocked.
void TQpRotation3Tool::UpdateControls()
{
    TQpGraphicsTool::UpdateControls();
    if (!m_frame || !QpGraphicsEditor)
        return;
    const bool active = QpGraphicsEditor->ActiveTool() == this;
    const bool enabled = active && QpGraphicsEditor->CanActivateTool(this) && !m_busy;
    m_frame->SetControlsEnabled(enabled, enabled && Rotating());
    if (active) {
        if (Rotating())
            QpGraphicsEditor->LockTool();
        else
            QpGraphicsEditor->UnlockTool();
    }
}

void TQpRotation3Tool::LoadSettings(TQpSDFReader& reader)
{
    // A missing node or value leaves the current setting as it is.
    if (!reader.EnterNode(1, kSettingsGuid))
        return;
    std::int32_t value = 0;
    if (reader.ReadInteger(kAutoCropValue, value))
        SetAutoCrop(value != 0);
    reader.LeaveNode();
}

void TQpRotation3Tool::SaveSettings(TQpSDFWriter& writer)
{
    writer.WriteBeginNode(1, kSettingsGuid);
    writer.WriteInteger(kAutoCropValue, m_autoCrop ? 1 : 0);
    writer.WriteEndNode();
}

// Maps each demo word to its action and to the widget the demo points at. The widget is null when
// there is no frame.
TQpDemoWords TQpRotation3Tool::DemoWords()
{
    TQpRotation3Frame* frame = m_frame;
    return {
        {"AUTOCROP", [this](const TQpDemoParams& p) { SetAutoCrop(DemoBoolean(p, 0, false)); },
         frame ? frame->AutoCropTBXCheckBox : nullptr},
        {"FINISHING", [this](const TQpDemoParams&) { Finish(); },
         frame ? frame->FinishingTBXButton : nullptr},
        {"CANCEL", [this](const TQpDemoParams&) { CancelRotation(); },
         frame ? frame->CancelTBXButton : nullptr},
    };
}
