/*
 * Quarter turns and flips of the active image, started from the editor's toolbar, its Edit menu,
 * the frame or script words. Construction builds the frame, hides the tool's own button and adds
 * four toolbar buttons and four menu items, all of which go through ToolbarPerform. Perform opens
 * an edit session, applies the operation, cancels the session on failure, and otherwise refreshes
 * the preview and ends the session. CommitEdit builds the undo step from m_lastKind, so Perform
 * sets that field first. The thumbnail is rebuilt only while the tool is active and its options
 * are shown.
 */
#include "tools/geometry/RotateTool.h"

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "framework/WaitCursor.h"
#include "imaging/QpLTBitmap.h"
#include "tools/geometry/RotateFrame.h"

#include <QAction>
#include <QMenu>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

namespace {

// Index i pairs the kind with kToolbarImages[i] and with captions[i] in Localize, so reordering
// one array means reordering all three.
constexpr TRotateKind kToolbarKinds[4] = {TRotateKind::Right, TRotateKind::Left, TRotateKind::FlipVertical,
                                          TRotateKind::FlipHorizontal};
constexpr int kToolbarImages[4] = {16, 17, 18, 19};

// Gives each kind its script word. DirectButtonClick records the word as it is, and
// RotateRadioButtonChange adds "Option" to it. A value outside the four cases gives an empty word.
const char* WordOf(TRotateKind kind)
{
    switch (kind) {
    case TRotateKind::Left:
        return "RotationLeft";
    case TRotateKind::Right:
        return "RotationRight";
    case TRotateKind::FlipHorizontal:
        return "RotationHorizontal";
    case TRotateKind::FlipVertical:
        return "RotationVertical";
    }
    return "";
}

} // namespace

TQpRotateTool::TQpRotateTool()
{
    SetDemoName(QStringLiteral("Rotation"));
    SetVisibleInPlugInMode(true);
    CreateControls();
}

// The frame is detached from the tool before the tool goes, because the frame keeps a reference to
// it.
TQpRotateTool::~TQpRotateTool()
{
    if (m_frame)
        m_frame->ReleaseTool();
}

void TQpRotateTool::CreateControls()
{
    auto frame = std::make_unique<TQpRotateFrame>(*this);
    m_frame = frame.get();
    CreateToolButton(DemoName(), std::move(frame));
    // The title is set in bold here rather than in the frame.
    QFont title = m_frame->TitleLabel->font();
    title.setBold(true);
    m_frame->TitleLabel->setFont(title);
    // Reached through the editor's toolbar, not the tool panel.
    if (Button && OptionFrame)
        Button->setVisible(false);
    // The toolbar buttons are added only when the main form, the editor and its toolbar all exist;
    // otherwise ToolbarItems stays null, which Localize and UpdateControls check for.
    if (MainForm && QpGraphicsEditor && QpGraphicsEditor->StandardToolbar) {
        MainForm->AddSeparator(QpGraphicsEditor->StandardToolbar, nullptr);
        for (int i = 0; i < 4; ++i) {
            const TRotateKind kind = kToolbarKinds[i];
            // The lambda copies kind for each pass of the loop, so each button carries out its own
            // operation.
            ToolbarItems[i] =
                MainForm->AddToolbarButton(QpGraphicsEditor->StandardToolbar, nullptr, QString(), -1,
                                           [this, kind] { ToolbarPerform(kind); });
            MainForm->SetImageIndex(ToolbarItems[i], kToolbarImages[i]);
        }
    }
    // The same four commands in the Edit menu, for keyboard users and the menu-minded.
    if (MainForm && QpGraphicsEditor && QpGraphicsEditor->EditMenuItem) {
        MainForm->AddSeparator(QpGraphicsEditor->EditMenuItem, nullptr);
        for (int i = 0; i < 4; ++i) {
            const TRotateKind kind = kToolbarKinds[i];
            // Each menu item shows the same image index as its toolbar twin and runs the same
            // path, including the doubled turn in plug-in mode.
            MenuItems[i] =
                MainForm->AddMenuItem(QString(), QKeySequence(), nullptr, QpGraphicsEditor->EditMenuItem,
                                      kToolbarImages[i], [this, kind] { ToolbarPerform(kind); });
        }
    }
    // This runs last because it needs m_frame; it collapses the options and clears the thumbnail.
    SetShowOptions(false);
}

void TQpRotateTool::Localize()
{
    const QString title = LocalizedString(2024, QStringLiteral("Rotation & Flip"));
    if (Button) {
        // Qt reads '&' as a mnemonic marker, so it is doubled to show a literal ampersand on the
        // button. The tooltip keeps the single '&'.
        Button->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        Button->setToolTip(title);
    }
    const QString captions[4] = {LocalizedString(2025, QStringLiteral("Rotate Right")),
                                 LocalizedString(2026, QStringLiteral("Rotate Left")),
                                 LocalizedString(2109, QStringLiteral("Flip Vertical")),
                                 LocalizedString(2110, QStringLiteral("Flip Horizontal"))};
    // The toolbar item and the menu item at the same index share one caption.
    for (int i = 0; i < 4; ++i)
        for (QAction* item : {ToolbarItems[i], MenuItems[i]})
            if (item) {
                item->setText(captions[i]);
                item->setToolTip(captions[i]);
            }
    if (m_frame)
        m_frame->Localize();
}

bool TQpRotateTool::Perform(TRotateKind kind)
{
    TQpGraphicsDocument* document = QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    TQpGraphicsView* view = QpGraphicsEditor ? QpGraphicsEditor->ActiveView() : nullptr;
    // Both an active document and an active view are needed; without either, nothing starts and
    // the result is false.
    if (!document || !view)
        return false;
    TWaitCursor wait;
    // The session opens before the change, so the change belongs to it; m_lastKind is set before
    // the session ends so that CommitEdit builds the step for this kind.
    BeginDocumentEdit(view);
    m_lastKind = kind;
    const bool done = ApplyRotateKind(*document, kind);
    if (!done) {
        // Nothing changed: the session ends without a step.
        CancelDocumentEdit();
        return false;
    }
    // The preview is refreshed before the session ends, so the thumbnail shows the changed image.
    RefreshPreview();
    EndDocumentEdit();
    return true;
}

void TQpRotateTool::CommitEdit()
{
    // Without a document, no step is added.
    if (TQpGraphicsDocument* document = Document())
        document->AddCommand(std::make_unique<TQpRotateCommandState>(this, *document, m_lastKind));
}

void TQpRotateTool::ToolbarPerform(TRotateKind kind)
{
    // In plug-in mode a successful turn is done a second time, giving a half turn as two undo
    // steps. The second turn runs only if the first succeeded, and flips always run once.
    const bool turn = kind == TRotateKind::Left || kind == TRotateKind::Right;
    if (Perform(kind) && turn && QpGraphicsEditor && QpGraphicsEditor->PlugInMode())
        Perform(kind);
}

void TQpRotateTool::Record(const QString& word)
{
    // Each recorded action is two lines: a pointer move to the word's point, then the word.
    // Nothing is recorded without a recorder.
    if (IQpDemoPlayer* recorder = DemoRecorder()) {
        recorder->RecordLine(QStringLiteral("MouseCurvedMove ") + word);
        recorder->RecordLine(word);
    }
}

void TQpRotateTool::DirectButtonClick(TRotateKind kind)
{
    Record(QLatin1String(WordOf(kind)));
    // The word is recorded before the operation, even when the operation then fails.
    Perform(kind);
}

void TQpRotateTool::RotateButtonClick()
{
    Record(QStringLiteral("RotationPerform"));
    // The perform word is recorded even when there is no frame to read the checked kind from.
    if (m_frame)
        Perform(m_frame->CheckedKind());
}

void TQpRotateTool::RotateRadioButtonChange()
{
    if (m_frame)
        Record(QLatin1String(WordOf(m_frame->CheckedKind())) + QStringLiteral("Option"));
}

void TQpRotateTool::ShowOptionsButtonClick()
{
    // The flag is flipped first, so the recorded word matches the new state.
    SetShowOptions(!m_showOptions);
    if (IQpDemoPlayer* recorder = DemoRecorder()) {
        recorder->RecordLine(QStringLiteral("MouseCurvedMove RotationOptions"));
        recorder->RecordLine(m_showOptions ? QStringLiteral("RotationShowOptions")
                                           : QStringLiteral("RotationHideOptions"));
    }
}

void TQpRotateTool::SetShowOptions(bool value)
{
    m_showOptions = value;
    if (m_frame)
        m_frame->ShowOptionsLayout(value);
    RefreshPreview();
}

void TQpRotateTool::RefreshPreview()
{
    if (!m_frame)
        return;
    // The thumbnail needs an active document, an active tool and shown options; in any other case
    // it is cleared to null, so no scaled copy is built.
    TQpGraphicsDocument* document = QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    // Nothing is built while nobody can see it.
    if (!document || !Active() || !m_showOptions) {
        m_frame->SetThumbnail(nullptr);
        return;
    }
    m_frame->SetThumbnail(document->ScaledCopy(m_frame->ThumbnailSize()));
}

void TQpRotateTool::UpdateControls()
{
    TQpGraphicsTool::UpdateControls();
    // The toolbar and menu items need only permission to activate the tool, so they work while
    // another tool is active. The frame's controls also need this tool to be the active one.
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->CanActivateTool(this);
    const bool checked = QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this;
    if (m_frame)
        m_frame->SetControlsEnabled(enabled && checked);
    for (int i = 0; i < 4; ++i)
        for (QAction* item : {ToolbarItems[i], MenuItems[i]})
            if (item)
                item->setEnabled(enabled);
}

void TQpRotateTool::Activated()
{
    // The base class runs first, then the preview is rebuilt for the document now active.
    TQpGraphicsTool::Activated();
    RefreshPreview();
}

void TQpRotateTool::DocumentOpened(TQpGraphicsDocument* document)
{
    TQpGraphicsTool::DocumentOpened(document);
    RefreshPreview();
}

TQpDemoWords TQpRotateTool::DemoWords()
{
    // f is read once to pick the widgets, but the actions read m_frame when they run.
    TQpRotateFrame* f = m_frame;
    const auto check = [this](TRotateKind kind) {
        return [this, kind](const TQpDemoParams&) {
            if (m_frame)
                m_frame->CheckKind(kind);
        };
    };
    const auto perform = [this](TRotateKind kind) {
        return [this, kind](const TQpDemoParams&) { Perform(kind); };
    };
    // Each entry gives a word, its action or null, and its widget. Entries with a null action act
    // only as screen points. SHOWOPTIONS and HIDEOPTIONS have no widget and differ only in the
    // default they pass to DemoBoolean.
    return {
        {"VIEW", nullptr, f ? f->ThumbnailView : nullptr},
        {"RIGHTOPTION", check(TRotateKind::Right), f ? f->RotateRightRadioButton : nullptr},
        {"LEFTOPTION", check(TRotateKind::Left), f ? f->RotateLeftRadioButton : nullptr},
        {"HORIZONTALOPTION", check(TRotateKind::FlipHorizontal), f ? f->FlipHorizontalRadioButton : nullptr},
        {"VERTICALOPTION", check(TRotateKind::FlipVertical), f ? f->FlipVerticalRadioButton : nullptr},
        {"RIGHT", perform(TRotateKind::Right), f ? f->RotateRightButton : nullptr},
        {"LEFT", perform(TRotateKind::Left), f ? f->RotateLeftButton : nullptr},
        {"HORIZONTAL", perform(TRotateKind::FlipHorizontal), f ? f->FlipHorizontalButton : nullptr},
        {"VERTICAL", perform(TRotateKind::FlipVertical), f ? f->FlipVerticalButton : nullptr},
        {"PERFORM",
         [this](const TQpDemoParams&) {
             if (m_frame)
                 Perform(m_frame->CheckedKind());
         },
         f ? f->RotateButton : nullptr},
        {"OPTIONS", nullptr, f ? f->ShowOptions : nullptr},
        {"SHOWOPTIONS", [this](const TQpDemoParams& p) { SetShowOptions(DemoBoolean(p, 0, true)); }},
        {"HIDEOPTIONS", [this](const TQpDemoParams& p) { SetShowOptions(DemoBoolean(p, 0, false)); }},
    };
}
