/*
 * Connects the image document to the editor's graphics tools. Each lifecycle hook (open, save,
 * close) and each undo or redo step is passed on to every tool module that
 * TQpGraphicsEditor::Tools lists at that moment. An edit session runs in this order: BeginEdit
 * prepares the pixel copies and records the editing tool, AddDirtyRect gathers the changed area
 * and repaints it, and EndEdit or CancelEdit closes the session. The view comes from CreateView
 * and is looked up again through GraphicsView, so every repaint request is skipped while no view
 * exists.
 */
#include "documents/QpGraphicsDocument.h"

#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsView.h"
#include "framework/Localizer.h"

TQpGraphicsDocument::TQpGraphicsDocument(TQpEditor& editor) : TQpDocument(editor) {}

TQpGraphicsDocument::~TQpGraphicsDocument()
{
    // The view paints from the images, which go before the base class would free it.
    DestroyView();
}

void TQpGraphicsDocument::CreateView(QWidget*& control)
{
    control = new TQpGraphicsView(*this);
}

// The dynamic_cast yields null both when no view has been made and when the view is not a
// TQpGraphicsView, so callers must check the result.
TQpGraphicsView* TQpGraphicsDocument::GraphicsView()
{
    return dynamic_cast<TQpGraphicsView*>(View());
}

void TQpGraphicsDocument::BeforeClose()
{
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->DocumentClosing(this);
}

void TQpGraphicsDocument::Closed()
{
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->DocumentClosed(this);
}

void TQpGraphicsDocument::BeforeSave()
{
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->DocumentSaving(this);
}

void TQpGraphicsDocument::AfterSave()
{
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->DocumentSaved(this);
}

// Damaged and Unreadable append the detail only when one exists: Damaged in parentheses,
// Unreadable after a colon. TooLarge always appends ": " and the detail, even an empty one. None
// and any unlisted value end with an empty string.
QString TQpGraphicsDocument::LoadNotice() const
{
    switch (LoadProblem()) {
    case TLoadProblem::None:
        break;
    case TLoadProblem::Damaged:
        if (!LoadProblemDetail().empty())
            return LocalizedString(
                       4009, QStringLiteral("The file is damaged: only part of the picture could be read")) +
                   QStringLiteral(" (") + QString::fromStdString(LoadProblemDetail()) + QStringLiteral(")");
        return LocalizedString(4009,
                               QStringLiteral("The file is damaged: only part of the picture could be read"));
    case TLoadProblem::Missing:
        return LocalizedString(4014, QStringLiteral("The file does not exist"));
    case TLoadProblem::Folder:
        return LocalizedString(4015, QStringLiteral("It is a folder, not a file"));
    case TLoadProblem::Unreadable:
        return LocalizedString(4010, QStringLiteral("The file cannot be read")) +
               (LoadProblemDetail().empty()
                    ? QString()
                    : QStringLiteral(": ") + QString::fromStdString(LoadProblemDetail()));
    case TLoadProblem::NotAnImage:
        return LocalizedString(4011, QStringLiteral("The file is not a picture this program reads"));
    case TLoadProblem::TooLarge:
        return LocalizedString(4012, QStringLiteral("The picture is larger than this program opens")) +
               QStringLiteral(": ") + QString::fromStdString(LoadProblemDetail());
    }
    return {};
}

void TQpGraphicsDocument::Opened()
{
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->DocumentOpened(this);
    // Copying a large photo twice at the first stroke would hold the window up for a moment.
    PrepareEditAhead();
}

// A session that is still open is ended with a null caller, so the previous editing tool receives
// EndDocumentEdit before the new tool takes over. The dirty rectangle starts empty for each
// session.
void TQpGraphicsDocument::BeginEdit(TQpGraphicsTool* tool)
{
    if (m_editSessionActive)
        EndEdit(nullptr);
    // The tool will change the current pixels; the original and the undo base must not change with them.
    PrepareEdit();
    m_dirtyRect = {};
    m_editingTool = tool;
    m_editSessionActive = true;
}

// Only a null caller makes the document call EndDocumentEdit. A tool that ends its own session
// passes itself and is not called back. Unlike CancelEdit, this leaves m_editingTool set.
void TQpGraphicsDocument::EndEdit(TQpGraphicsTool* caller)
{
    m_editSessionActive = false;
    if (!caller && m_editingTool)
        m_editingTool->EndDocumentEdit();
    m_dirtyRect = {};
}

// Drops the session without calling the editing tool back and forgets which tool it was.
void TQpGraphicsDocument::CancelEdit()
{
    m_editSessionActive = false;
    m_editingTool = nullptr;
    m_dirtyRect = {};
}

// With replace, or when nothing is collected yet, the rectangle becomes the whole dirty area.
// Otherwise the dirty area grows to the UnionRect of both. Only the new rectangle is repainted,
// because earlier parts were repainted when they were added.
void TQpGraphicsDocument::AddDirtyRect(const TQpRect& rect, bool replace)
{
    if (replace || m_dirtyRect.IsEmpty()) {
        m_dirtyRect = rect;
    } else {
        m_dirtyRect = UnionRect(m_dirtyRect, rect);
    }
    InvalidateImageRect(rect);
}

void TQpGraphicsDocument::InvalidateImageRect(const TQpRect& rect)
{
    if (TQpGraphicsView* view = GraphicsView())
        view->InvalidateImageRect(rect);
}

// The status bar's image size is updated through the global editor, and only while one exists.
void TQpGraphicsDocument::GeometryChanged()
{
    if (TQpGraphicsView* view = GraphicsView())
        view->GeometryChanged();
    if (QpGraphicsEditor)
        QpGraphicsEditor->ShowImageSize(Width(), Height());
}

void TQpGraphicsDocument::NotifyImageChanged(TQpGraphicsTool* tool, const TQpRect& rect)
{
    for (TQpGraphicsTool* each : TQpGraphicsEditor::Tools())
        each->ImageChanged(this, tool, rect);
}

// Each tool receives the command state that the history reports as the next undo step at the
// moment of the call, or null if the history reports none.
void TQpGraphicsDocument::NotifyBeforeUndo()
{
    TQpCommandState* state = History().NextUndoState();
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->BeforeUndo(state);
}

void TQpGraphicsDocument::NotifyAfterUndo()
{
    TQpCommandState* state = History().NextUndoState();
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->AfterUndo(state);
}

// Works the same way as the undo notifications, but reads the next redo state.
void TQpGraphicsDocument::NotifyBeforeRedo()
{
    TQpCommandState* state = History().NextRedoState();
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->BeforeRedo(state);
}

void TQpGraphicsDocument::NotifyAfterRedo()
{
    TQpCommandState* state = History().NextRedoState();
    for (TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
        tool->AfterRedo(state);
}
