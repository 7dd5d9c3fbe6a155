/*
 * Drives image editing in the main window. The constructor registers the global editor pointer and
 * a file-drop handler, then adds the previous/next image buttons, paired zoom menu items and
 * toolbar buttons, hidden scanner items, status-bar panels and the scroll tool module. Tools are
 * never stored: they are found on each call by scanning the application's modules. Opening a file
 * rebuilds the folder image list that the previous/next buttons step through. Plug-in mode, which
 * a transfer-block document switches on, replaces the File menu with OK and Cancel and reports the
 * result to the host through the exit code. Undo and redo deactivate the active tool around each
 * step and inform every tool.
 */
#include "documents/QpGraphicsEditor.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsFormats.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsView.h"
#include "documents/QpScrollTool.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cmath>

// The first editor constructed claims this pointer, and the destructor clears it only when it
// still points at that editor.
TQpGraphicsEditor* QpGraphicsEditor = nullptr;

namespace {
// These identify the editor's own node in the settings file and the JPEG quality value inside it.
// LoadSettings and SaveSettings must use the same pair.
constexpr TQpGuid kSectionGuid = *TQpGuid::Parse("{E1195915-FFAE-4A56-B331-F4567336FF25}");
constexpr std::uint32_t kJpegQualityValue = 1;
// The extensions of the folder image list; an extension is kept when it occurs
// in this text.
const QString kFolderImageExtensions = QStringLiteral(".JPG;.JPEG;.TIF;.TIFF;.PNG;.BMP;.RLE;.DIB");
} // namespace

TQpGraphicsEditor::TQpGraphicsEditor()
{
    if (!QpGraphicsEditor)
        QpGraphicsEditor = this;
    m_formats = std::make_unique<TQpGraphicsFormats>();
    TMainForm& form = *MainForm;
    // A dropped file is opened as if chosen by the user and is added to the recent list.
    form.FileDropHandler = [this](const QString& name) {
        TQpDocument* document = nullptr;
        OpenFile(name, document, true);
    };

    PrevImageButton = form.AddToolbarButton(StandardToolbar, EditToolbarSeparator,
                                            LocalizedString(2104, QStringLiteral("Previous Image")), -1,
                                            [this] { PreviousImage(); });
    form.AddSeparator(StandardToolbar, PrevImageButton);
    NextImageButton = form.AddToolbarButton(StandardToolbar, EditToolbarSeparator,
                                            LocalizedString(2105, QStringLiteral("Next Image")), -1,
                                            [this] { NextImage(); });

    QMenu* view = form.ViewMenuItem;
    ZoomMenuSeparator = form.AddSeparator(view, form.ToolbarsMenuItem->menuAction());
    ZoomToolbarSeparator = form.AddSeparator(StandardToolbar, nullptr);
    // Each zoom command gets a menu item and a toolbar button with the same localized text and
    // handler. The pointer to member lets one lambda build all four pairs.
    const auto zoomItem = [&](QAction*& item, QAction*& button, int id, const QString& text,
                              const QKeySequence& shortcut, void (TQpGraphicsEditor::*handler)()) {
        item = form.AddMenuItem(LocalizedString(id, text), shortcut, ZoomMenuSeparator, view, -1,
                                [this, handler] { (this->*handler)(); });
        button = form.AddToolbarButton(StandardToolbar, nullptr, LocalizedString(id, text), -1,
                                       [this, handler] { (this->*handler)(); });
    };
    zoomItem(ZoomInMenuItem, ZoomInButton, 98, QStringLiteral("Zoom In"),
             QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)),
             &TQpGraphicsEditor::ZoomIn);
    zoomItem(ZoomOutMenuItem, ZoomOutButton, 99, QStringLiteral("Zoom Out"),
             QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)),
             &TQpGraphicsEditor::ZoomOut);
    zoomItem(ActualSizeMenuItem, ActualSizeButton, 133, QStringLiteral("Actual Size"),
             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0), &TQpGraphicsEditor::ActualSize);
    zoomItem(ScaleToBestFitMenuItem, ScaleToBestFitButton, 178, QStringLiteral("Best Fit"), QKeySequence(),
             &TQpGraphicsEditor::BestFit);
    // The main keyboard's plus (with or without shift) and minus zoom as the keypad's do.
    ZoomInMenuItem->setShortcuts({ZoomInMenuItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                  QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutMenuItem->setShortcuts({ZoomOutMenuItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus)});

    QMenu* file = form.FileMenuItem;
    CloseMenuSeperator = form.AddSeparator(file, form.FileMenuSeparator);
    // Scanner acquisition is not part of this program: its items exist but never
    // show.
    SelectTwainSourceMenuItem = form.AddMenuItem(LocalizedString(102, QStringLiteral("Select Source...")),
                                                 QKeySequence(), form.FileMenuSeparator, file, -1, [] {});
    AcquireMenuItem = form.AddMenuItem(LocalizedString(101, QStringLiteral("Acquire...")), QKeySequence(),
                                       form.FileMenuSeparator, file, -1, [] {});
    ImportSubmenu =
        form.AddSubmenu(LocalizedString(17, QStringLiteral("Import")), file, form.FileMenuSeparator);
    SelectTwainSourceMenuItem->setVisible(false);
    AcquireMenuItem->setVisible(false);
    ImportSubmenu->menuAction()->setVisible(false);

    // The first caption of each group (X, W, R) is at least one line height wide, which sets the
    // groups apart. The last value panel of each group is framed.
    const int f = QFontMetrics(form.font()).height();
    // The panels leave the rest of the bar to the hint line.
    AddStatusPanel(QStringLiteral("X:"), f, false, false);
    XStatusPanel = AddStatusPanel(QString(), 0, false, true);
    AddStatusPanel(QStringLiteral("Y:"), 0, false, false);
    YStatusPanel = AddStatusPanel(QString(), 0, true, true);
    AddStatusPanel(QStringLiteral("W:"), f, false, false);
    WStatusPanel = AddStatusPanel(QString(), 0, false, true);
    AddStatusPanel(QStringLiteral("H:"), 0, false, false);
    HStatusPanel = AddStatusPanel(QString(), 0, true, true);
    AddStatusPanel(QStringLiteral("R:"), f, false, false);
    RStatusPanel = AddStatusPanel(QString(), 0, false, true);
    AddStatusPanel(QStringLiteral("G:"), 0, false, false);
    GStatusPanel = AddStatusPanel(QString(), 0, false, true);
    AddStatusPanel(QStringLiteral("B:"), 0, false, false);
    BStatusPanel = AddStatusPanel(QString(), 0, true, true);
    ZoomStatusPanel = AddStatusPanel(QString(), 0, true, true);
    // The zoom panel must fit five digits, a space and "%" (for example "12800 %"), so it gets a
    // wider minimum than the other value panels.
    ZoomStatusPanel->setMinimumWidth(QFontMetrics(ZoomStatusPanel->font()).horizontalAdvance("00000 %") + 8);

    TQpScrollTool* scrollTool = nullptr;
    // CreateModule registers the scroll tool with the application. From then on it is one of the
    // modules that Tools() finds.
    QpApplication->CreateModule(scrollTool);
    InstallApplicationCursor(kCursorHand, QStringLiteral("Hand"));
}

// The drop handler captures this editor, so it is removed before the editor goes away.
TQpGraphicsEditor::~TQpGraphicsEditor()
{
    if (MainForm)
        MainForm->FileDropHandler = nullptr;
    if (QpGraphicsEditor == this)
        QpGraphicsEditor = nullptr;
}

// The minimum width is the largest of three values: the given width, the caption plus 6 pixels,
// and, for value panels, five zeros plus 8 pixels. Captions are right-aligned and values
// left-aligned, so each caption sits against its value. Panels are added as permanent widgets in
// the order of the calls.
QLabel* TQpGraphicsEditor::AddStatusPanel(const QString& caption, int width, bool framed, bool valuePanel)
{
    auto* label = new QLabel(caption, MainForm->StatusBar);
    // Wide enough for its caption or five digits in this font, whatever the language.
    const QFontMetrics metrics(label->font());
    label->setMinimumWidth(
        std::max({width, metrics.horizontalAdvance(caption) + 6,
                  valuePanel ? metrics.horizontalAdvance(QStringLiteral("00000")) + 8 : 0}));
    label->setAlignment((valuePanel ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    label->setFrameStyle(framed ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    MainForm->StatusBar->addPermanentWidget(label);
    return label;
}

// The list is built anew on every call from the application's modules, in module order, and is
// empty without an application. Callers iterate over this copy.
std::vector<TQpGraphicsTool*> TQpGraphicsEditor::Tools()
{
    std::vector<TQpGraphicsTool*> tools;
    if (!QpApplication)
        return tools;
    for (int i = 0; i < QpApplication->ModuleCount(); ++i)
        if (auto* tool = dynamic_cast<TQpGraphicsTool*>(QpApplication->Modules(i)))
            tools.push_back(tool);
    return tools;
}

TQpDocumentFormats& TQpGraphicsEditor::Formats()
{
    return *m_formats;
}

std::unique_ptr<TQpDocument> TQpGraphicsEditor::CreateDocument()
{
    return std::make_unique<TQpGraphicsDocument>(*this);
}

// The static_cast relies on documents coming from CreateDocument, which makes TQpGraphicsDocument
// objects.
TQpGraphicsDocument* TQpGraphicsEditor::ActiveGraphicsDocument() const
{
    return static_cast<TQpGraphicsDocument*>(ActiveDocument());
}

TQpGraphicsView* TQpGraphicsEditor::ActiveView() const
{
    TQpGraphicsDocument* document = ActiveGraphicsDocument();
    return document ? document->GraphicsView() : nullptr;
}

// When the base attaches a control that is not a TQpGraphicsView, the call succeeds without tool
// setup. For a graphics view, the order matters. Tools create their controls on the view first,
// then the zoom is set, and the active tool is activated again so that it sees the new view. Only
// after that is the view shown and its scroll range and size reported.
bool TQpGraphicsEditor::AttachView(TQpDocument* document, QWidget*& control)
{
    if (!TQpEditor::AttachView(document, control))
        return false;
    auto* view = dynamic_cast<TQpGraphicsView*>(control);
    if (!view)
        return true;
    for (TQpGraphicsTool* tool : Tools())
        tool->CreateToolControl(view);
    view->InitialZoom();
    if (m_activeTool)
        m_activeTool->Activated();
    view->DocumentView()->SetVisible(true);
    view->UpdateScrollRange();
    ShowImageSize(view->Document().Width(), view->Document().Height());
    return true;
}

// A transfer-block document turns plug-in mode on before the base activates it, so captions and
// controls already reflect the mode. Nothing here turns the mode off again.
void TQpGraphicsEditor::ActivateDocument(TQpDocument* document)
{
    if (document && document->Format() == kTransferBlockFormat)
        SetPlugInMode(true);
    TQpEditor::ActivateDocument(document);
}

// When no graphics view is active after the base opens the file, the call still succeeds but skips
// the folder list, zoom and recording. While a demo is recorded, three things are written. The
// pointer moves to the Open control, an optional message follows, and an ImageOpen line carries
// the file name and the view's size.
bool TQpGraphicsEditor::OpenFile(const QString& name, TQpDocument*& document, bool addToRecent)
{
    if (!TQpEditor::OpenFile(name, document, addToRecent))
        return false;
    TQpGraphicsView* view = ActiveView();
    if (!view)
        return true;
    RebuildFolderImageList(name);
    view->InitialZoom();
    if (IQpDemoPlayer* recorder = DemoRecorder()) {
        recorder->RecordMoveTo(QStringLiteral("Open"));
        if (recorder->ShowMessages())
            recorder->RecordLine(QStringLiteral("Message \"Open Image\""));
        recorder->RecordLine(QStringLiteral("ImageOpen \"%1\", %2, %3")
                                 .arg(QFileInfo(name).fileName())
                                 .arg(view->width())
                                 .arg(view->height()));
    }
    return true;
}

// In plug-in mode, documents are not added to the recent list.
void TQpGraphicsEditor::AddRecentDocument(TQpDocument* document)
{
    if (!PlugInMode())
        TQpEditor::AddRecentDocument(document);
}

// In plug-in mode the window shows only the application title, which SetPlugInMode has extended
// with " Plug-in".
void TQpGraphicsEditor::UpdateCaption()
{
    if (PlugInMode() && MainForm && QpApplication)
        MainForm->setWindowTitle(QpApplication->Title());
    else
        TQpEditor::UpdateCaption();
}

// In plug-in mode the save question names "the image" instead of a file name.
int TQpGraphicsEditor::AskSaveChanges(const QString& name)
{
    if (PlugInMode())
        return TQpEditor::AskSaveChanges(LocalizedString(500, QStringLiteral("the image")));
    return TQpEditor::AskSaveChanges(name);
}

// When saving fails, the exit code is left as it was and false is returned.
bool TQpGraphicsEditor::SaveAs(TQpDocument* document)
{
    if (!PlugInMode())
        return TQpEditor::SaveAs(document);
    // The host takes the block only with exit code 0, so that code must mean the
    // block was written.
    const bool saved = document && document->Save();
    if (saved)
        SetExitCode(0);
    return saved;
}

// The window changes happen only on the first switch to plug-in mode with a main form. The
// !PlugInMode() check keeps a second call from adding another OK and Cancel. Both buttons stretch
// to share the toolbar's width.
void TQpGraphicsEditor::SetPlugInMode(bool value)
{
    if (value && !PlugInMode() && MainForm) {
        QpApplication->SetTitle(QpApplication->Title() + QStringLiteral(" Plug-in"));
        PrevImageButton->setVisible(false);
        NextImageButton->setVisible(false);
        MainForm->FileMenuItem->menuAction()->setVisible(false);
        MainForm->AddSeparator(StandardToolbar, nullptr);
        OkButton =
            MainForm->AddToolbarButton(StandardToolbar, nullptr, LocalizedString(3001, QStringLiteral("OK")),
                                       -1, [this] { AcceptPlugIn(); });
        CancelButton = MainForm->AddToolbarButton(StandardToolbar, nullptr,
                                                  LocalizedString(3002, QStringLiteral("Cancel")), -1,
                                                  [this] { CancelPlugIn(); });
        for (QAction* button : {OkButton, CancelButton})
            if (auto* widget = StandardToolbar->widgetForAction(button))
                widget->setSizePolicy(QSizePolicy::Expanding, widget->sizePolicy().verticalPolicy());
    }
    TQpEditor::SetPlugInMode(value);
    UpdateCaption();
}

// Undo is unavailable while an edit session is open or while the active tool holds history of its
// own. CanRedo applies the same rule.
bool TQpGraphicsEditor::CanUndo()
{
    TQpGraphicsDocument* document = ActiveGraphicsDocument();
    return TQpEditor::CanUndo() && !(document && document->EditSessionActive()) &&
           !(m_activeTool && m_activeTool->HoldsHistory());
}

bool TQpGraphicsEditor::CanRedo()
{
    TQpGraphicsDocument* document = ActiveGraphicsDocument();
    return TQpEditor::CanRedo() && !(document && document->EditSessionActive()) &&
           !(m_activeTool && m_activeTool->HoldsHistory());
}

void TQpGraphicsEditor::Undo()
{
    Step(false);
}

void TQpGraphicsEditor::Redo()
{
    Step(true);
}

// The active tool is switched off during the step and switched back on afterwards, so it never
// works on an image that is being replaced. The document is fetched again on each pass. RepeatFlag
// is cleared before each step, and if something sets it during the step, the step repeats for as
// long as one is possible.
void TQpGraphicsEditor::Step(bool redo)
{
    do {
        RepeatFlag = false;
        TQpGraphicsDocument* document = ActiveGraphicsDocument();
        if (!document)
            return;
        TQpGraphicsTool* remembered = m_activeTool;
        SetActiveTool(nullptr);
        if (redo) {
            document->NotifyBeforeRedo();
            TQpEditor::Redo();
            document->NotifyAfterRedo();
        } else {
            document->NotifyBeforeUndo();
            TQpEditor::Undo();
            document->NotifyAfterUndo();
        }
        SetActiveTool(remembered);
    } while (RepeatFlag && (redo ? CanRedo() : CanUndo()));
}

// The zoom commands follow the enabled state of Save As. Next is enabled whenever index + 1 is
// below the list size. For example, with an index of -1 (the opened file is not in the list) and 5
// entries, 0 < 5 holds and Next opens the first entry.
void TQpGraphicsEditor::UpdateControls()
{
    TQpEditor::UpdateControls();
    const bool zoom = SaveAsMenuItem->isEnabled();
    for (QAction* item : {ZoomInMenuItem, ZoomOutMenuItem, ActualSizeMenuItem, ScaleToBestFitMenuItem,
                          ZoomInButton, ZoomOutButton, ActualSizeButton, ScaleToBestFitButton})
        item->setEnabled(zoom);
    PrevImageButton->setEnabled(!m_folderImages.isEmpty() && m_folderImageIndex > 0);
    NextImageButton->setEnabled(m_folderImageIndex + 1 < m_folderImages.size());
}

// OK and Cancel exist only after plug-in mode has been switched on, so they may be null here.
void TQpGraphicsEditor::Localize()
{
    TQpEditor::Localize();
    const auto both = [](QAction* item, QAction* button, int id, const QString& text) {
        const QString caption = LocalizedString(id, text);
        item->setText(caption);
        button->setText(caption);
        button->setToolTip(caption);
    };
    both(ZoomInMenuItem, ZoomInButton, 98, QStringLiteral("Zoom In"));
    both(ZoomOutMenuItem, ZoomOutButton, 99, QStringLiteral("Zoom Out"));
    both(ActualSizeMenuItem, ActualSizeButton, 166, QStringLiteral("Actual Size"));
    both(ScaleToBestFitMenuItem, ScaleToBestFitButton, 178, QStringLiteral("Best Fit"));
    PrevImageButton->setToolTip(LocalizedString(2104, QStringLiteral("Previous Image")));
    NextImageButton->setToolTip(LocalizedString(2105, QStringLiteral("Next Image")));
    SelectTwainSourceMenuItem->setText(LocalizedString(102, QStringLiteral("Select Source...")));
    AcquireMenuItem->setText(LocalizedString(101, QStringLiteral("Acquire...")));
    ImportSubmenu->setTitle(LocalizedString(17, QStringLiteral("Import")));
    if (OkButton)
        OkButton->setText(LocalizedString(3001, QStringLiteral("OK")));
    if (CancelButton)
        CancelButton->setText(LocalizedString(3002, QStringLiteral("Cancel")));
}

// Without the editor's node, the formats keep their quality. A stored value is clamped to 0..100,
// so 150 becomes 100. LeaveNode is called only after EnterNode has succeeded.
void TQpGraphicsEditor::LoadSettings(TQpSDFReader& reader)
{
    TQpEditor::LoadSettings(reader);
    if (!reader.EnterNode(1, kSectionGuid))
        return;
    std::int32_t quality = kDefaultJpegQuality;
    if (reader.ReadInteger(kJpegQualityValue, quality))
        static_cast<TQpGraphicsFormats&>(*m_formats).SetJpegQuality(std::clamp(quality, 0, 100));
    reader.LeaveNode();
}

void TQpGraphicsEditor::SaveSettings(TQpSDFWriter& writer)
{
    TQpEditor::SaveSettings(writer);
    writer.WriteBeginNode(1, kSectionGuid);
    writer.WriteInteger(kJpegQualityValue, static_cast<TQpGraphicsFormats&>(*m_formats).JpegQuality());
    writer.WriteEndNode();
}

// Returns false when there is no active view or the point lies outside it, leaving the wheel event
// to other handlers.
bool TQpGraphicsEditor::MouseWheelHandler(int delta, Qt::KeyboardModifiers modifiers, QPoint globalPoint)
{
    TQpGraphicsView* view = ActiveView();
    if (!view || !view->rect().contains(view->mapFromGlobal(globalPoint)))
        return false;
    return view->MouseWheel(delta, modifiers, globalPoint);
}

// Lists the files in the opened file's folder, sorted by name without regard to letter case. A
// file is kept when "." plus its upper-case suffix occurs in kFolderImageExtensions; for example,
// photo.jpg gives ".JPG". Paths are cleaned on both sides so that indexOf can find the opened
// file. The index stays at -1 when the file is not in the list.
void TQpGraphicsEditor::RebuildFolderImageList(const QString& fileName)
{
    m_folderImages.clear();
    m_folderImageIndex = -1;
    const QFileInfo opened(fileName);
    const QDir folder = opened.absoluteDir();
    // Sorted by name, ignoring letter case, as the listing of the original file
    // system reads.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString suffix = entry.suffix();
        if (suffix.isEmpty())
            continue;
        const QString extension = QStringLiteral(".") + suffix.toUpper();
        if (extension.size() > 2 && kFolderImageExtensions.contains(extension))
            m_folderImages.append(QDir::cleanPath(entry.absoluteFilePath()));
    }
    m_folderImageIndex = static_cast<int>(m_folderImages.indexOf(QDir::cleanPath(opened.absoluteFilePath())));
}

// Does nothing while the application is busy or the index is out of range. The list is copied
// before opening because a successful OpenFile rebuilds it. After a failure the copy is put back.
bool TQpGraphicsEditor::OpenFolderImage(int index)
{
    if (QpApplication && QpApplication->Busy())
        return false;
    if (index < 0 || index >= m_folderImages.size())
        return false;
    const QStringList images = m_folderImages;
    const int previous = m_folderImageIndex;
    TQpDocument* document = nullptr;
    if (OpenFile(images[index], document, true))
        return true;
    // The index follows the document shown: it stays when the old document is still open (its save
    // question was cancelled), and moves onto the failed entry when that document has closed, so the
    // next step goes on past a file that cannot be read.
    m_folderImages = images;
    m_folderImageIndex = ActiveDocument() ? previous : index;
    return false;
}

void TQpGraphicsEditor::NextImage()
{
    OpenFolderImage(m_folderImageIndex + 1);
}

// From the first entry, or from -1, there is no previous image, so nothing happens.
void TQpGraphicsEditor::PreviousImage()
{
    if (m_folderImageIndex > 0)
        OpenFolderImage(m_folderImageIndex - 1);
}

// The demo recording is written before the zoom runs. The pointer moves to the control named after
// the command, an optional message follows, and then the command word.
void TQpGraphicsEditor::ZoomCommand(const QString& name, const QString& message,
                                    void (TQpGraphicsView::*zoom)())
{
    if (IQpDemoPlayer* recorder = DemoRecorder()) {
        recorder->RecordMoveTo(name);
        if (recorder->ShowMessages())
            recorder->RecordLine(QStringLiteral("Message \"%1\"").arg(message));
        recorder->RecordLine(name);
    }
    if (TQpGraphicsView* view = ActiveView())
        (view->*zoom)();
}

void TQpGraphicsEditor::ZoomIn()
{
    ZoomCommand(QStringLiteral("ZoomIn"), QStringLiteral("Zoom In"), &TQpGraphicsView::ZoomIn);
}

void TQpGraphicsEditor::ZoomOut()
{
    ZoomCommand(QStringLiteral("ZoomOut"), QStringLiteral("Zoom Out"), &TQpGraphicsView::ZoomOut);
}

void TQpGraphicsEditor::ActualSize()
{
    ZoomCommand(QStringLiteral("ActualSize"), QStringLiteral("Actual Size"), &TQpGraphicsView::ActualSize);
}

void TQpGraphicsEditor::BestFit()
{
    ZoomCommand(QStringLiteral("BestFit"), QStringLiteral("Best Fit"), &TQpGraphicsView::BestFit);
}

// The session ends with the editing tool as caller, so that tool is not called back. When saving
// fails, exit code -1 tells the host to keep its image. The document is then marked unmodified so
// that closing does not ask to save again. The window closes in both cases.
void TQpGraphicsEditor::AcceptPlugIn()
{
    TQpGraphicsDocument* document = ActiveGraphicsDocument();
    if (document) {
        document->EndEdit(document->EditingTool());
        if (document->Save()) {
            SetExitCode(0);
        } else {
            // The host keeps its own image when the code is not 0; the user must know
            // it failed.
            SetExitCode(-1);
            QpApplication->ShowMessageBox(
                LocalizedString(1031, QStringLiteral("Cannot save the image back to the host.")),
                framework::kMbIconStop);
            document->SetUnmodified(true);
        }
    }
    if (MainForm)
        MainForm->close();
}

// Marking the document unmodified lets the window close without a save question. The exit code is
// not touched here.
void TQpGraphicsEditor::CancelPlugIn()
{
    if (TQpGraphicsDocument* document = ActiveGraphicsDocument()) {
        document->EndEdit(document->EditingTool());
        document->SetUnmodified(true);
    }
    if (MainForm)
        MainForm->close();
}

// The old tool is deactivated before the new one is activated, and m_previousTool keeps the old
// one. Passing the tool that is already active deactivates and then reactivates it.
void TQpGraphicsEditor::SetActiveTool(TQpGraphicsTool* tool)
{
    if (m_activeTool)
        m_activeTool->Deactivated();
    m_previousTool = m_activeTool;
    m_activeTool = tool;
    if (tool)
        tool->Activated();
}

// Refuses when no document is active. While the lock is set, only the active tool may be
// activated. A session held by another tool that claims ExclusiveSession blocks all other tools,
// but the editing tool itself is always allowed.
bool TQpGraphicsEditor::CanActivateTool(TQpGraphicsTool* tool)
{
    TQpGraphicsDocument* document = ActiveGraphicsDocument();
    if (!document)
        return false;
    if (m_toolLock && tool != m_activeTool)
        return false;
    if (document->EditSessionActive()) {
        TQpGraphicsTool* editing = document->EditingTool();
        if (editing && editing != tool && editing->ExclusiveSession())
            return false;
    }
    return true;
}

void TQpGraphicsEditor::ShowPointerStatus(int x, int y, int red, int green, int blue)
{
    XStatusPanel->setText(QString::number(x));
    YStatusPanel->setText(QString::number(y));
    RStatusPanel->setText(QString::number(red));
    GStatusPanel->setText(QString::number(green));
    BStatusPanel->setText(QString::number(blue));
}

// For example, 150 is shown as "150 %".
void TQpGraphicsEditor::ShowZoom(int percent)
{
    ZoomStatusPanel->setText(QString::number(percent) + QStringLiteral(" %"));
}

void TQpGraphicsEditor::ShowImageSize(int width, int height)
{
    WStatusPanel->setText(QString::number(width));
    HStatusPanel->setText(QString::number(height));
}
