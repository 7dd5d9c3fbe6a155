/*
 * Builds the demo editor window and keeps the script it owns in step with its widgets. The tab bar
 * lists the script's sections: StoreMemo copies the text box back into the current section and
 * LoadMemo fills the box from a section, so each step that reads or replaces the script calls
 * StoreMemo first. Play and Record first save the shared player's handlers, then put the editor's
 * own in their place. EndPlayback or RestoreRecordHandlers gives the saved handlers back when the
 * run ends. UpdateActions sets Play, Record, Stop and Delete Language from the player's state and
 * the current tab after each change.
 */
#include "demo/QpDemoEditorForm.h"

#include "demo/AddLangForm.h"
#include "demo/QpDemoDispatch.h"
#include "demo/QpDemonstrationModule.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kFilter = QStringLiteral("Demo Script (*.dsc)");

QString Caption()
{
    return QStringLiteral("Demo Editor");
}

} // namespace

// With a parent the editor is a tool window over it; without one it is an ordinary top-level
// window.
TQpDemoEditorForm::TQpDemoEditorForm(TQpDemonstrationModule& module, QWidget* parent, TModules modules)
    : QMainWindow(parent, parent ? Qt::Tool : Qt::Window), m_module(module), m_player(module.Player()),
      m_modules(std::move(modules))
{
    // With no module list given, the application is asked for its modules each time recording
    // starts or stops, and the list is empty when there is no application.
    if (!m_modules)
        m_modules = [] {
            return QpApplication ? DemoSupportModules(*QpApplication) : std::vector<IQpDemoSupport*>{};
        };
    setObjectName(QStringLiteral("DemoEditorForm"));
    setWindowTitle(Caption());

    auto* central = new QWidget(this);
    SectionsTabControl = new QTabBar(central);
    SectionsTabControl->setObjectName(QStringLiteral("SectionsTabControl"));
    SectionsTabControl->setExpanding(false);
    ScriptMemo = new QPlainTextEdit(central);
    ScriptMemo->setObjectName(QStringLiteral("ScriptMemo"));
    ScriptMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ScriptMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(SectionsTabControl);
    layout->addWidget(ScriptMemo);
    setCentralWidget(central);
    BuildMenus();
    resize(420, 480);

    // RebuildTabs blocks this signal while it refills the tabs, so only real tab switches reach
    // TabChanged.
    connect(SectionsTabControl, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
    New();
    // Blocked so that showing the module's stored message does not at once write it back through
    // MessageChanged.
    const QSignalBlocker quiet(MessageComboBox);
    MessageComboBox->setEditText(m_module.RecordMessage);
    UpdateActions();
}

TQpDemoEditorForm::~TQpDemoEditorForm()
{
    // Whatever the player borrowed from the editor goes back before the editor goes.
    if (m_player.IsRecording())
        m_player.StopRecording();
    // m_playing is true only between Play and EndPlayback, so handlers are given back only when
    // the editor took them.
    if (m_playing) {
        m_player.OnFinished = std::move(m_savedFinished);
        m_player.OnQueryStop = std::move(m_savedQueryStop);
        m_player.OnError = std::move(m_savedError);
    }
}

void TQpDemoEditorForm::BuildMenus()
{
    QStyle* look = style();
    // Named like their fields, so that test drivers find the toolbar buttons.
    auto action = [this](const char* name, const QString& text, auto method) {
        auto* item = new QAction(text, this);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, method);
        return item;
    };
    NewAction = action("NewAction", QStringLiteral("&New"), [this] { New(); });
    OpenAction = action("OpenAction", QStringLiteral("&Open..."), [this] { OpenWithDialog(); });
    OpenAction->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    SaveAsAction = action("SaveAsAction", QStringLiteral("Save &As..."), [this] { SaveWithDialog(); });
    SaveAsAction->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
    ExitAction = action("ExitAction", QStringLiteral("E&xit"), [this] { close(); });
    AddLanguageAction =
        action("AddLanguageAction", QStringLiteral("&Add Language"), [this] { AddLanguageWithDialog(); });
    DeleteLanguageAction =
        action("DeleteLanguageAction", QStringLiteral("&Delete Language"), [this] { DeleteLanguage(); });
    PlayAction = action("PlayAction", QStringLiteral("&Play"), [this] { Play(); });
    PlayAction->setIcon(look->standardIcon(QStyle::SP_MediaPlay));
    RecordAction = action("RecordAction", QStringLiteral("&Record"), [this] { Record(); });
    RecordAction->setIcon(look->standardIcon(QStyle::SP_DialogYesButton));
    StopAction = action("StopAction", QStringLiteral("&Stop"), [this] { Stop(); });
    StopAction->setIcon(look->standardIcon(QStyle::SP_MediaStop));
    // Checkable, so triggered carries the new check state into SetShowMessages.
    ShowMessagesAction = action("ShowMessagesAction", QStringLiteral("Show Messages"),
                                [this](bool on) { SetShowMessages(on); });
    ShowMessagesAction->setCheckable(true);
    // Starts from the player's setting, since the player is shared and may already have it on.
    ShowMessagesAction->setChecked(m_player.RecordMessages());

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({NewAction, OpenAction, SaveAsAction});
    file->addSeparator();
    file->addAction(ExitAction);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions({AddLanguageAction, DeleteLanguageAction});
    QMenu* playback = menuBar()->addMenu(QStringLiteral("&Playback"));
    playback->addActions({PlayAction, RecordAction, StopAction});

    QToolBar* bar = addToolBar(QStringLiteral("Demo"));
    bar->setObjectName(QStringLiteral("DemoEditorToolBar"));
    bar->setMovable(false);
    bar->addActions({OpenAction, SaveAsAction});
    bar->addSeparator();
    bar->addActions({PlayAction, RecordAction, StopAction});
    bar->addSeparator();
    MessageComboBox = new QComboBox(bar);
    MessageComboBox->setObjectName(QStringLiteral("Message"));
    MessageComboBox->setEditable(true);
    MessageComboBox->setInsertPolicy(QComboBox::InsertAtTop);
    MessageComboBox->setFixedWidth(80);
    MessageComboBox->addItem(QStringLiteral("Click"));
    bar->addWidget(MessageComboBox);
    bar->addAction(ShowMessagesAction);
    // Each edit of the text goes to the module's RecordMessage at once.
    connect(MessageComboBox, &QComboBox::editTextChanged, this,
            [this](const QString& text) { MessageChanged(text); });
}

// The box is stored first so the returned script holds unsaved typing; that is why this is not
// const.
const TQpDemoScript& TQpDemoEditorForm::Script()
{
    StoreMemo();
    return m_script;
}

int TQpDemoEditorForm::CurrentSection() const
{
    return m_current;
}

bool TQpDemoEditorForm::CanDeleteSection(int index) const
{
    // By name, not by position: a file may put a language section before Info or Script.
    return index >= 0 && index < m_script.SectionCount() &&
           index != m_script.IndexOfSection(QStringLiteral("Info")) &&
           index != m_script.IndexOfSection(QStringLiteral("Script"));
}

// Discards the box without storing it. RebuildTabs then selects the Script section, or index -1
// when the cleared script has none.
void TQpDemoEditorForm::New()
{
    m_script.Clear();
    RebuildTabs();
}

// On a failed load the tabs are not rebuilt, so the box keeps showing the section it showed.
bool TQpDemoEditorForm::OpenFile(const QString& path)
{
    StoreMemo();
    QString error;
    if (!m_script.LoadFromFile(path, &error)) {
        framework::ShowMessageBox(this, error, Caption(), framework::kMbOk | framework::kMbIconStop);
        return false;
    }
    // A loaded script gets fresh tabs, and every remembered selection starts over.
    RebuildTabs();
    return true;
}

bool TQpDemoEditorForm::SaveToFile(const QString& path)
{
    StoreMemo();
    QString error;
    if (!m_script.SaveToFile(path, &error)) {
        framework::ShowMessageBox(this, error, Caption(), framework::kMbOk | framework::kMbIconStop);
        return false;
    }
    return true;
}

void TQpDemoEditorForm::OpenWithDialog()
{
    StoreMemo();
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), kFilter);
    if (!path.isEmpty())
        OpenFile(path);
}

void TQpDemoEditorForm::SaveWithDialog()
{
    StoreMemo();
    QFileDialog dialog(this, QString(), QString(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("dsc"));
    // A cancelled dialog or an empty selection saves nothing; a name typed without a suffix gets
    // .dsc.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveToFile(dialog.selectedFiles().constFirst());
}

void TQpDemoEditorForm::AddLanguageWithDialog()
{
    TAddLangForm form(this);
    if (form.exec() == QDialog::Accepted)
        AddLanguage(form.Text());
}

void TQpDemoEditorForm::AddLanguage(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // A match only switches tabs; the switch stores the box through TabChanged.
    const int existing = m_script.IndexOfSection(trimmed);
    if (existing >= 0) {
        SectionsTabControl->setCurrentIndex(existing);
        return;
    }
    // Stored before AddSection, since RebuildTabs reloads the box from the script and would drop
    // the edits.
    StoreMemo();
    const int added = m_script.AddSection(trimmed);
    RebuildTabs();
    // RebuildTabs selected Script; this switch goes through TabChanged, which stores Script's
    // lines and opens the new empty section.
    SectionsTabControl->setCurrentIndex(added);
}

void TQpDemoEditorForm::DeleteLanguage()
{
    if (!CanDeleteSection(m_current))
        return;
    StoreMemo();
    m_script.DeleteSection(m_current);
    m_current = -1;
    RebuildTabs();
}

void TQpDemoEditorForm::RebuildTabs()
{
    {
        // Without the blocker, removing and adding tabs would call TabChanged and store the box
        // into sections being replaced.
        const QSignalBlocker quiet(SectionsTabControl);
        while (SectionsTabControl->count() > 0)
            SectionsTabControl->removeTab(0);
        for (int i = 0; i < m_script.SectionCount(); ++i)
            SectionsTabControl->addTab(m_script.Section(i).Name);
        // Each section's remembered selection goes back to start 0, length 0.
        m_selections.assign(static_cast<std::size_t>(m_script.SectionCount()), {});
        // -1 when the script has no Script section; LoadMemo then clears the box.
        m_current = m_script.IndexOfSection(QStringLiteral("Script"));
        SectionsTabControl->setCurrentIndex(m_current);
    }
    LoadMemo(m_current);
    UpdateActions();
}

void TQpDemoEditorForm::TabChanged(int index)
{
    // Selecting the tab already current (as RebuildTabs does) stores nothing.
    if (index == m_current)
        return;
    // The old section is saved before m_current changes, while the box still shows it.
    StoreMemo();
    if (m_current >= 0 && m_current < static_cast<int>(m_selections.size())) {
        const QTextCursor cursor = ScriptMemo->textCursor();
        // Kept as start and length: a selection from 12 back to 5 is stored as {5, 7}.
        m_selections[static_cast<std::size_t>(m_current)] = {cursor.selectionStart(),
                                                             cursor.selectionEnd() - cursor.selectionStart()};
    }
    m_current = index;
    LoadMemo(index);
    UpdateActions();
}

void TQpDemoEditorForm::StoreMemo()
{
    // Skips an invalid section and a disabled box; the box is disabled while recording, when the
    // player's script is the one growing.
    if (m_current < 0 || m_current >= m_script.SectionCount() || !ScriptMemo->isEnabled())
        return;
    // Example: "A\nB\n" splits into "A", "B" and "", and the empty tail is dropped, giving two
    // lines; an empty box gives one "" which is dropped, leaving no lines.
    QStringList lines = ScriptMemo->toPlainText().split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    m_script.Section(m_current).Lines = lines;
}

void TQpDemoEditorForm::LoadMemo(int index)
{
    if (index < 0 || index >= m_script.SectionCount()) {
        ScriptMemo->clear();
        return;
    }
    // Joined with no final break, the reverse of StoreMemo.
    ScriptMemo->setPlainText(m_script.Section(index).Lines.join(QLatin1Char('\n')));
    const TSelection selection = m_selections[static_cast<std::size_t>(index)];
    QTextCursor cursor = ScriptMemo->textCursor();
    // characterCount includes the closing paragraph separator, so minus one is the last cursor
    // position; a start of 50, length 10 in 20 characters is clamped to an empty selection at 20.
    const int end = ScriptMemo->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(selection.Start, 0, end));
    cursor.setPosition(std::clamp(selection.Start + selection.Length, 0, end), QTextCursor::KeepAnchor);
    ScriptMemo->setTextCursor(cursor);
}

void TQpDemoEditorForm::MessageChanged(const QString& text)
{
    m_module.RecordMessage = text;
}

void TQpDemoEditorForm::SetShowMessages(bool on)
{
    m_player.SetRecordMessages(on);
    // Keeps the check mark in step when the call comes from code rather than from the action;
    // setChecked emits toggled, not triggered, so it does not come back here.
    if (ShowMessagesAction->isChecked() != on)
        ShowMessagesAction->setChecked(on);
}

void TQpDemoEditorForm::UpdateActions()
{
    const bool busy = m_player.IsPlaying() || m_player.IsRecording();
    PlayAction->setEnabled(!busy);
    RecordAction->setEnabled(!busy);
    StopAction->setEnabled(busy);
    // Delete depends on the current tab, which is why TabChanged calls this too.
    DeleteLanguageAction->setEnabled(CanDeleteSection(m_current));
}

void TQpDemoEditorForm::Play()
{
    if (m_player.IsPlaying() || m_player.IsRecording())
        return;
    // Stored so the player gets the box's latest lines.
    StoreMemo();
    m_savedFinished = m_player.OnFinished;
    m_savedQueryStop = m_player.OnQueryStop;
    m_savedError = m_player.OnError;
    // Each handler runs the module's first; the editor's own end comes last, since it puts the
    // module's handlers back in place of the one running.
    m_player.OnFinished = [this](TQpDemoPlayback& player) {
        if (m_savedFinished)
            m_savedFinished(player);
        EndPlayback();
    };
    m_player.OnQueryStop = [this](TQpDemoPlayback& player, bool& stop) {
        if (m_savedQueryStop)
            m_savedQueryStop(player, stop);
        // Only a confirmed stop ends the editor's playback; a refused one leaves the editor hidden
        // and the run going.
        if (stop)
            EndPlayback();
    };
    m_player.OnError = [this](TQpDemoPlayback& player, const QString& message, bool& stop,
                              const QString& line) {
        if (m_savedError)
            m_savedError(player, message, stop, line);
        if (stop)
            EndPlayback();
    };
    // Set before Start: Start calls OnStarting, and a refused start calls EndPlayback, which acts
    // only when this flag is set.
    m_playing = true;
    m_player.SetScript(m_script);
    m_player.Start(0);
    // A start the user refused (the open images stay) leaves the editor where it was.
    if (!m_player.IsPlaying()) {
        EndPlayback();
        return;
    }
    // Out of sight while the script runs; EndPlayback shows it again.
    hide();
    // The player halts while the program is in the background; the hidden editor must not leave it
    // without an active window.
    if (QWidget* owner = parentWidget())
        owner->activateWindow();
    UpdateActions();
}

void TQpDemoEditorForm::EndPlayback()
{
    if (!m_playing)
        return;
    // Cleared first, so the destructor and a repeated call leave the handlers alone.
    m_playing = false;
    show();
    raise();
    // A stop is confirmed while the player still counts as playing; its state settles after this.
    QTimer::singleShot(0, this, [this] { UpdateActions(); });
    // These assignments replace the handler that called EndPlayback, which is why EndPlayback is
    // the last statement in each of them.
    m_player.OnFinished = std::move(m_savedFinished);
    m_player.OnQueryStop = std::move(m_savedQueryStop);
    m_player.OnError = std::move(m_savedError);
}

void TQpDemoEditorForm::Record()
{
    if (m_player.IsPlaying() || m_player.IsRecording())
        return;
    StoreMemo();
    m_player.SetScript(m_script);
    m_savedRecordStart = m_player.OnRecordStart;
    m_savedRecordLine = m_player.OnRecordLine;
    m_savedRecordStop = m_player.OnRecordStop;
    m_player.OnRecordStart = [this](TQpDemoPlayback& player) { RecordingStarted(player); };
    // Each recorded line already lands in the player's script, which RecordingStopped copies
    // whole, so lines need nothing here.
    m_player.OnRecordLine = [](TQpDemoPlayback&, int, const QString&) {};
    m_player.OnRecordStop = [this](TQpDemoPlayback& player) { RecordingStopped(player); };
    // The insertion index is the command count, so recording appends; a refused start gives the
    // handlers back at once.
    if (!m_player.StartRecording(static_cast<int>(m_player.Script().Commands().size())))
        RestoreRecordHandlers();
    UpdateActions();
}

void TQpDemoEditorForm::RecordingStarted(TQpDemoPlayback& player)
{
    // Each module is told, in the order the list gives.
    for (IQpDemoSupport* module : m_modules())
        module->DemoRecordStart(&player);
    // Disabled so StoreMemo leaves the box alone while the player's script grows.
    ScriptMemo->setEnabled(false);
}

void TQpDemoEditorForm::RecordingStopped(TQpDemoPlayback& player)
{
    for (IQpDemoSupport* module : m_modules())
        module->DemoRecordStop(&player);
    // The recorded script replaces the edited one whole.
    m_script.Assign(player.Script());
    ScriptMemo->setEnabled(true);
    // The recorded script may hold fewer sections; an out-of-range current falls back to Script.
    if (m_current >= m_script.SectionCount())
        m_current = m_script.IndexOfSection(QStringLiteral("Script"));
    LoadMemo(m_current);
    // Last: this replaces the handler that is running.
    RestoreRecordHandlers();
}

void TQpDemoEditorForm::RestoreRecordHandlers()
{
    m_player.OnRecordStart = std::move(m_savedRecordStart);
    m_player.OnRecordLine = std::move(m_savedRecordLine);
    m_player.OnRecordStop = std::move(m_savedRecordStop);
}

void TQpDemoEditorForm::Stop()
{
    // A stop while playing goes through the player's OnQueryStop and may be refused.
    if (m_player.IsPlaying())
        m_player.RequestStop();
    else if (m_player.IsRecording())
        m_player.StopRecording();
    UpdateActions();
}
