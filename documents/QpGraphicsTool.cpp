/*
 * Gives each image tool a toolbar button, an optional option frame, script words for demos, a list
 * of its per-view controls, and a pixel edit session on one document. A session starts in
 * BeginDocumentEdit, which stores the view and document after the document accepts this tool as
 * its editor. AddDirtyRect then grows the document's dirty rectangle, clipped to the image.
 * EndDocumentEdit commits that rectangle as one TQpGraphicsCommandState and syncs the undo base;
 * CancelDocumentEdit instead copies the undo base back over the current pixels. Activate asks the
 * editor to make this the active tool, and Activated and Deactivated pass the change on to every
 * control and show or hide the option frame.
 */
#include "documents/QpGraphicsTool.h"

#include "documents/QpGraphicsCommandState.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsToolControl.h"
#include "documents/QpGraphicsView.h"
#include "framework/FlowToolBar.h"
#include "framework/MainForm.h"
#include "framework/ToolPanelModule.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

TQpGraphicsTool::TQpGraphicsTool() = default;

TQpGraphicsTool::~TQpGraphicsTool()
{
    // The views outlive their tools at shutdown; their controls must not call
    // back.
    for (TQpGraphicsToolControl* control : m_controls)
        control->m_tool = nullptr;
    // Only clears the editor's active tool when it is this one, so the editor keeps no pointer to
    // a destroyed tool.
    if (QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this)
        QpGraphicsEditor->SetActiveTool(nullptr);
}

void TQpGraphicsTool::Connect()
{
    // The base connection runs first on every call; the flag then limits RegisterDemoCommands to
    // the first Connect, so repeated connects don't register the words twice.
    TQpModuleWithControls::Connect();
    if (!m_demoCommandsRegistered) {
        m_demoCommandsRegistered = true;
        RegisterDemoCommands();
    }
}

void TQpGraphicsTool::CreateToolButton(const QString& demoName, std::unique_ptr<TQpFrame> frame)
{
    m_demoName = demoName;
    // Without a main form, or below without any toolbar, no button is made and Button stays null;
    // the tool keeps the frame in m_ownFrame, which is why later code tests Button before use.
    if (!MainForm) {
        m_ownFrame = std::move(frame);
        return;
    }
    const int image = MainForm->LoadToolbarImage(demoName);
    // The tool panel's toolbar wins; the editor's Standard toolbar is used only when there is no
    // tool panel.
    QWidget* toolbar = QpToolPanelModule
                           ? static_cast<QWidget*>(QpToolPanelModule->Toolbar)
                           : (QpEditor ? static_cast<QWidget*>(QpEditor->StandardToolbar) : nullptr);
    if (!toolbar) {
        m_ownFrame = std::move(frame);
        return;
    }
    // The click lambda captures this, so the button calls Activate on this tool.
    Button = MainForm->AddToolbarButton(toolbar, nullptr, demoName, image, [this] { Activate(); });
    // Named for the widget map that end-to-end tests press buttons by.
    Button->setObjectName(demoName);
    Button->setCheckable(true);
    Button->setToolTip(demoName);
    // The frame moves to the panel only when a panel exists; after release the unique_ptr is
    // empty.
    if (frame && QpToolPanelModule) {
        // The tool panel's frame host owns it from here on.
        OptionFrame = frame.release();
        QpToolPanelModule->AddOptionFrame(OptionFrame);
        OptionFrame->hide();
    }
    // So m_ownFrame ends null when the panel took the frame, and holds it (possibly null) when the
    // button went onto the Standard toolbar.
    m_ownFrame = std::move(frame);
}

void TQpGraphicsTool::DemoCommand(IQpDemoPlayer*, const QString& word, bool& handled,
                                  TQpDemoScriptUserAction*, const TQpDemoParams& params)
{
    // A tool that never got a demo name takes part in no script words.
    if (m_demoName.isEmpty())
        return;
    const QString prefix = m_demoName.toUpper();
    // The suffixed words of DemoWords are tried first; only when none of them matches does the
    // bare prefix activate the tool, e.g. demo name "Crop" gives prefix "CROP". handled is only
    // ever set, never cleared, so an earlier handler's true survives.
    if (RunDemoWord(DemoWords(), prefix, word, params)) {
        handled = true;
    } else if (word == prefix) {
        Activate();
        handled = true;
    }
}

void TQpGraphicsTool::DemoPoint(IQpDemoPlayer*, const TQpDemoParams& params, bool& handled, QPoint& point)
{
    if (m_demoName.isEmpty())
        return;
    const QString prefix = m_demoName.toUpper();
    if (DemoTargetName(params) == prefix) {
        // The button sits on the tool panel's toolbar, or on the editor's without a panel.
        const QWidget* button = nullptr;
        if (Button && QpToolPanelModule && QpToolPanelModule->Toolbar)
            button = QpToolPanelModule->Toolbar->ButtonFor(Button);
        else if (Button && QpEditor && QpEditor->StandardToolbar)
            button = QpEditor->StandardToolbar->widgetForAction(Button);
        // handled takes ScreenCentre's result, so a missing button widget leaves the word
        // unhandled rather than returning a made-up point.
        handled = ScreenCentre(button, point);
        return;
    }
    if (DemoWordPoint(DemoWords(), prefix, params, point))
        handled = true;
}

void TQpGraphicsTool::DemoRecordStart(IQpDemoPlayer* player)
{
    // While this is set, Activate writes its activation into the recording.
    m_demoRecorder = player;
}

void TQpGraphicsTool::DemoRecordStop(IQpDemoPlayer*)
{
    m_demoRecorder = nullptr;
}

void TQpGraphicsTool::AddControl(TQpGraphicsToolControl* control)
{
    m_controls.push_back(control);
}

void TQpGraphicsTool::RemoveControl(TQpGraphicsToolControl* control)
{
    // Erase-remove drops every copy of the pointer, so a control added twice goes away in one
    // call.
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

TQpGraphicsToolControl* TQpGraphicsTool::Controls(int index) const
{
    // Out-of-range indexes, negative ones included, give null rather than touching the vector.
    if (index < 0 || index >= ControlCount())
        return nullptr;
    return m_controls[static_cast<std::size_t>(index)];
}

void TQpGraphicsTool::CreateToolControl(TQpGraphicsView* view)
{
    if (!m_toolControlClass || !view)
        return;
    // The view takes ownership of the new control; nothing happens without a control class or a
    // view.
    view->AddObject(m_toolControlClass(*this, *view));
}

TQpPixels* TQpGraphicsTool::OriginalPixels() const
{
    // Each accessor asks the document again, so it gives null outside a session.
    return m_document ? m_document->OriginalPixels() : nullptr;
}

TQpPixelBuffer* TQpGraphicsTool::UndoBase() const
{
    return m_document ? &m_document->UndoBase() : nullptr;
}

TQpPixels* TQpGraphicsTool::CurrentPixels() const
{
    return m_document ? m_document->CurrentPixels() : nullptr;
}

void TQpGraphicsTool::ClearSession()
{
    // The accessors View, Document and the pixel getters all give null from here on.
    m_view = nullptr;
    m_document = nullptr;
}

void TQpGraphicsTool::BeginDocumentEdit(TQpGraphicsView* view)
{
    if (!view)
        return;
    TQpGraphicsDocument& document = view->Document();
    // The document is told first; only then are the view and document stored, so a null view
    // leaves any earlier session fields as they were.
    document.BeginEdit(this);
    m_view = view;
    m_document = &document;
}

void TQpGraphicsTool::CommitEdit()
{
    if (!m_document)
        return;
    TQpGraphicsDocument& document = *m_document;
    // The dirty rectangle is clipped to the image, e.g. (-5, -5, 10, 10) on a 100 x 100 image
    // gives (0, 0, 10, 10).
    const TQpRect dirty = IntersectRect(document.DirtyRect(), {0, 0, document.Width(), document.Height()});
    // Nothing changed inside the image, so no undo step is recorded.
    if (dirty.IsEmpty())
        return;
    document.AddCommand(std::make_unique<TQpGraphicsCommandState>(this, dirty, document));
    // After the command is added, the undo base takes the committed pixels over the rectangle, so
    // the next step starts from them.
    document.SyncUndoBase(dirty);
}

void TQpGraphicsTool::EndDocumentEdit()
{
    if (!m_document)
        return;
    CommitEdit();
    // EndEdit is called only when this tool still owns the document's session; the fields are
    // cleared either way.
    if (m_document->EditSessionActive() && m_document->EditingTool() == this)
        m_document->EndEdit(this);
    ClearSession();
}

void TQpGraphicsTool::CancelDocumentEdit()
{
    if (!m_document)
        return;
    TQpGraphicsDocument& document = *m_document;
    if (document.EditSessionActive() && document.EditingTool() == this) {
        const TQpRect dirty = document.DirtyRect();
        // The whole current image is restored from the undo base; an empty dirty rectangle
        // repaints the full image instead of nothing.
        document.CurrentPixels()->CopyFrom(document.UndoBase());
        if (m_view)
            m_view->InvalidateImageRect(dirty.IsEmpty() ? TQpRect{0, 0, document.Width(), document.Height()}
                                                        : dirty);
        document.CancelEdit();
    }
    ClearSession();
}

void TQpGraphicsTool::DocumentOpened(TQpGraphicsDocument*)
{
    // Visibility changes only in plug-in mode; otherwise the tool keeps its present visibility.
    if (QpEditor && QpEditor->PlugInMode())
        SetToolVisible(m_visibleInPlugInMode);
}

void TQpGraphicsTool::SetToolVisible(bool value)
{
    if (Button)
        Button->setVisible(value);
    // Hiding also hides the frame; showing does not show it, since Activated does that when the
    // tool becomes active.
    if (OptionFrame && !value)
        OptionFrame->hide();
    m_visible = value;
}

void TQpGraphicsTool::Activate()
{
    // A script word reaches here without the disabled button that keeps a locked tool in place.
    if (!QpGraphicsEditor || (QpGraphicsEditor->ToolLocked() && QpGraphicsEditor->ActiveTool() != this))
        return;
    QpGraphicsEditor->SetActiveTool(this);
    // Three lines are recorded: a pointer move to the button, a message with the demo name, and
    // the bare demo name, which DemoCommand on playback treats as activation.
    if (m_demoRecorder && !m_demoName.isEmpty()) {
        m_demoRecorder->RecordMoveTo(m_demoName);
        m_demoRecorder->RecordLine(QStringLiteral("Message \"%1\"").arg(m_demoName));
        m_demoRecorder->RecordLine(m_demoName);
    }
}

void TQpGraphicsTool::Activated()
{
    // Each loop runs over a copy of the list, so a control that adds or removes controls during
    // the call doesn't break the iteration.
    for (TQpGraphicsToolControl* control : std::vector<TQpGraphicsToolControl*>(m_controls))
        control->Activate();
    m_active = true;
    // A hidden tool keeps its frame hidden even while active.
    if (OptionFrame && m_visible) {
        OptionFrame->show();
        OptionFrame->raise();
    }
}

void TQpGraphicsTool::Deactivated()
{
    for (TQpGraphicsToolControl* control : std::vector<TQpGraphicsToolControl*>(m_controls))
        control->Deactivate();
    m_active = false;
    if (OptionFrame)
        OptionFrame->hide();
}

void TQpGraphicsTool::AddDirtyRect(const TQpRect& rect, bool replace)
{
    if (!m_document)
        return;
    // Outside the image nothing changed; keeping the rectangle inside keeps the
    // undo steps small.
    const TQpRect clipped = IntersectRect(rect, {0, 0, m_document->Width(), m_document->Height()});
    // An empty clipped rectangle still goes through with replace set, which replaces the dirty
    // rectangle with an empty one.
    if (clipped.IsEmpty() && !replace)
        return;
    m_document->AddDirtyRect(clipped, replace);
}

void TQpGraphicsTool::UpdateControls()
{
    if (!Button)
        return;
    // The option frame's controls are enabled only when the tool may be activated and is the
    // active one.
    const bool checked = QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this;
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->CanActivateTool(this);
    Button->setChecked(checked);
    Button->setEnabled(enabled);
    if (OptionFrame)
        OptionFrame->SetControlsEnabled(enabled && checked);
}
