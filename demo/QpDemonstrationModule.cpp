/*
 * Connects demonstration playback to the application. The constructor wires the player's events to
 * this module: points and user commands go through m_dispatch to the support modules, while
 * starting, stop requests, the end and errors go to Starting, QueryStop, Finished and Failed.
 * ShowDemonstrations runs the picker form and hands the chosen script to the player; after a
 * demonstration started from the list, Ended posts the list again. A macro run through PlayMacro
 * uses the same player but asks no questions, saves the active document to the output file and
 * ends the program with an exit code. In each handler, m_macro selects that path.
 */
#include "demo/QpDemonstrationModule.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "demo/QpDemonstrationForm.h"
#include "documents/QpDocument.h"
#include "documents/QpEditor.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsTool.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "framework/ToolPanelModule.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>
#include <cstdio>
#include <utility>

// Set by the constructor, and cleared by the destructor only while it still points at this module.
TQpDemonstrationModule* QpDemonstration = nullptr;

namespace {

constexpr int kDemonstrationsText = 37;
constexpr int kQueryStopText = 172;
constexpr int kCloseDocumentsText = 173;
constexpr int kFinishedText = 725;

// The node identity and value id under which ShowAtStartup is kept in the settings; LoadSettings
// and SaveSettings must use the same pair.
constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{2032DB53-FE8E-4FB8-8457-43C5430C9D6B}");
constexpr std::uint32_t kShowAtStartupValue = 1;

QString Caption()
{
    return LocalizedString(kDemonstrationsText, QStringLiteral("Demonstrations"));
}

TQpGraphicsTool* ActiveTool()
{
    return QpGraphicsEditor ? QpGraphicsEditor->ActiveTool() : nullptr;
}

// The save format whose extension the file name has, else the first one.
std::int32_t FormatOfFileName(const QString& name)
{
    // Without an editor, or without any save format, the result is 0.
    if (!QpEditor)
        return 0;
    TQpFileFormatArray formats;
    QpEditor->Formats().GetSaveFormats(formats);
    if (formats.empty())
        return 0;
    const int index = IndexOfFormatExtension(formats, QFileInfo(name).suffix().toStdU16String());
    return formats[static_cast<std::size_t>(std::max(index, 0))].Identifier;
}

} // namespace

TQpDemonstrationModule::TQpDemonstrationModule(std::unique_ptr<IQpPointerDriver> driver)
    : m_player(std::make_unique<TQpDemoPlayback>(std::move(driver))), m_dispatch([] {
          return QpApplication ? DemoSupportModules(*QpApplication) : std::vector<IQpDemoSupport*>{};
      })
{
    QpDemonstration = this;
    TQpDemoPlayback& player = *m_player;
    // Only commands and points go through m_dispatch; handled and found take its answer.
    player.OnCommand = [this](TQpDemoPlayback& p, const QString&, bool& handled,
                              TQpDemoScriptUserAction& action) {
        handled = m_dispatch.HandleCommand(&p, action);
    };
    player.OnPoint = [this](TQpDemoPlayback& p, const TQpDemoScriptParams& params, bool& found,
                            QPoint& point) { found = m_dispatch.ResolvePoint(&p, params, point); };
    player.OnStarting = [this](TQpDemoPlayback&, bool& cancel) { Starting(cancel); };
    player.OnQueryStop = [this](TQpDemoPlayback&, bool& stop) { QueryStop(stop); };
    player.OnFinished = [this](TQpDemoPlayback&) { Finished(); };
    player.OnError = [this](TQpDemoPlayback&, const QString& message, bool& stop, const QString& line) {
        Failed(message, stop, line);
    };
    // The item goes in front of the Help menu's first action. The separator is added only when the
    // menu already had an action.
    if (MainForm && MainForm->HelpMenuItem) {
        QMenu* menu = MainForm->HelpMenuItem;
        QAction* first = menu->actions().value(0);
        MenuItem = MainForm->AddMenuItem(Caption(), {}, first, menu, -1, [this] { ShowDemonstrations(); });
        if (first)
            MainForm->AddSeparator(menu, first);
    }
}

TQpDemonstrationModule::~TQpDemonstrationModule()
{
    // The player, whose handlers capture this, is destroyed before the module's other members and
    // before the global is cleared.
    m_player.reset();
    if (QpDemonstration == this)
        QpDemonstration = nullptr;
}

void TQpDemonstrationModule::UpdateControls()
{
    if (MenuItem)
        MenuItem->setEnabled(!m_player->IsPlaying());
}

void TQpDemonstrationModule::Localize()
{
    if (MenuItem)
        MenuItem->setText(Caption());
}

void TQpDemonstrationModule::LoadSettings(TQpSDFReader& reader)
{
    // A missing node leaves ShowAtStartup as it was, and so does a missing value inside the node.
    // LeaveNode is called only after a successful EnterNode.
    if (!reader.EnterNode(1, kSettingsGuid))
        return;
    bool value = ShowAtStartup;
    if (reader.ReadBoolean(kShowAtStartupValue, value))
        ShowAtStartup = value;
    reader.LeaveNode();
}

void TQpDemonstrationModule::SaveSettings(TQpSDFWriter& writer)
{
    writer.WriteBeginNode(1, kSettingsGuid);
    writer.WriteBoolean(kShowAtStartupValue, ShowAtStartup);
    writer.WriteEndNode();
}

void TQpDemonstrationModule::Started()
{
    // The call is deferred, so OpenAtStartup checks StartupWindowAllowed again, together with the
    // other conditions.
    if (ShowAtStartup && StartupWindowAllowed && QpApplication)
        QpApplication->PostDeferredCall(MakeMethod<&TQpDemonstrationModule::OpenAtStartup>(this), this);
}

void TQpDemonstrationModule::OpenAtStartup()
{
    // A photo handed over at start, by a plug-in host or from the command line, is there to be edited,
    // not closed for a tour; and an empty list offers nothing to start.
    if (!StartupWindowAllowed || framework::ClosingDown() || m_macro || m_player->IsPlaying() ||
        m_player->IsRecording() || (QpEditor && (QpEditor->PlugInMode() || QpEditor->DocumentCount() > 0)) ||
        DemoScriptFiles(DemoFolder).isEmpty())
        return;
    ShowDemonstrations();
}

void TQpDemonstrationModule::ShowDemonstrations()
{
    // Neither the list nor a second script is offered while the player is busy.
    if (m_player->IsPlaying() || m_player->IsRecording())
        return;
    TQpDemonstrationForm form(MainForm);
    QString error;
    if (!form.Fill(DemoFolder, SelectedIndex, ShowAtStartup, &error)) {
        framework::ShowMessageBox(MainForm, error, Caption(), framework::kMbOk | framework::kMbIconStop);
        return;
    }
    // Fill has already clamped the preselection; max keeps the -1 of an empty list out of
    // SelectedIndex.
    SelectedIndex = std::max(0, form.SelectedIndex());
    // Set after Fill, whose own setChecked is muted. Each user change is stored at once, even if
    // the form is then closed without starting.
    form.OnShowAtStartupChanged = [this](bool on) { ShowAtStartup = on; };
    if (MainForm) {
        form.adjustSize();
        form.move(MainForm->geometry().center() - QPoint(form.width() / 2, form.height() / 2));
    }
    // Starting needs both an accepted dialog and a selected script.
    const bool start = form.exec() == QDialog::Accepted && form.ChosenScript();
    // The selection is kept however the form was closed.
    if (form.SelectedIndex() >= 0)
        SelectedIndex = form.SelectedIndex();
    // The window was closed because the program is ending: nothing more to open or start.
    if (framework::ClosingDown())
        return;
    if (!start) {
        // In plug-in mode, closing the list without starting reopens the document that Starting
        // closed for an earlier demonstration. std::exchange empties ReopenDocument, so the
        // document is opened only once.
        if (QpEditor && QpEditor->PlugInMode() && !ReopenDocument.isEmpty()) {
            TQpDocument* document = nullptr;
            const QString name = std::exchange(ReopenDocument, QString());
            QpEditor->OpenFile(name, document, false);
        }
        return;
    }
    if (QpToolPanelModule)
        QpToolPanelModule->SetPanelVisible(true);
    // The next demonstration is offered next time, also when this start is refused below.
    ++SelectedIndex;
    // ChosenScript points into the form's list, which lives until this function returns; the
    // player takes it through SetScript.
    StartScript(*form.ChosenScript());
    // After the demonstration, Ended sees this flag and posts the list again.
    ReopenList = true;
}

void TQpDemonstrationModule::StartScript(const TQpDemoScript& script)
{
    m_player->SetScript(script);
    m_player->Start(0);
}

void TQpDemonstrationModule::PlayDemo(const QString& name)
{
    // The name is given without an extension. A missing or unreadable file starts nothing and
    // reports nothing.
    const QString path = DemoScriptFilePath(DemoFolder, name + QStringLiteral(".dsc"));
    TQpDemoScript script;
    if (!QFileInfo(path).isFile() || !script.LoadFromFile(path))
        return;
    StartScript(script);
}

bool TQpDemonstrationModule::PlayMacro(const QString& path, const QString& output, QString* error)
{
    TQpDemoScript script;
    if (!script.LoadFromFile(path, error))
        return false;
    // Set before Start, because Start calls OnStarting, and Starting reads m_macro to leave the
    // open documents alone.
    m_macro = true;
    m_macroOutput = output;
    m_player->SetScript(script);
    // Start returns false only when the player is already playing, paused or recording; a cancel
    // by OnStarting still returns true.
    if (!m_player->Start(0)) {
        m_macro = false;
        if (error)
            *error = QStringLiteral("A demonstration is already running.");
        return false;
    }
    return true;
}

void TQpDemonstrationModule::Starting(bool& cancel)
{
    m_savedTitle = QpApplication ? QpApplication->Title() : QString();
    // A macro works on the photo it was given.
    if (!m_macro && QpEditor && QpEditor->DocumentCount() > 0) {
        // Any pending tool action is cancelled before the question is shown.
        if (TQpGraphicsTool* tool = ActiveTool())
            tool->CancelPending();
        if (framework::ShowMessageBox(nullptr, LocalizedString(kCloseDocumentsText), Caption(),
                                      framework::kMbYesNo | framework::kMbIconQuestion) !=
            framework::kIdYes) {
            cancel = true;
            return;
        }
        // Closes the active document until none is left; if CloseQuery refuses, the start is
        // cancelled with the rest still open. In plug-in mode, each document is marked unmodified
        // so no save question comes, and its name is kept for reopening; with several documents,
        // only the last name remains.
        while (QpEditor->DocumentCount() > 0) {
            TQpDocument* document = QpEditor->ActiveDocument();
            if (QpEditor->PlugInMode()) {
                ReopenDocument = document->FileName();
                document->SetUnmodified(true);
            }
            if (!document->CloseQuery()) {
                cancel = true;
                return;
            }
        }
    }
    // The title becomes the saved title, then " - ", then the script's localized title.
    if (QpApplication)
        QpApplication->SetTitle(m_savedTitle + QStringLiteral(" - ") +
                                m_player->Script().GetTitle(Localizer ? Localizer->CurrentLanguage() : 0,
                                                            Localizer ? Localizer->DefaultLanguage() : 0,
                                                            [](int id) { return LocalizedString(id); }));
}

void TQpDemonstrationModule::QueryStop(bool& stop)
{
    // For a macro nobody is asked, and stop keeps the value the player passed in.
    if (!m_macro)
        stop =
            framework::ShowMessageBox(nullptr, LocalizedString(kQueryStopText), Caption(),
                                      framework::kMbYesNo | framework::kMbIconQuestion) == framework::kIdYes;
    if (!stop)
        return;
    // A drawing tool ends the stroke the script interrupted.
    if (TQpGraphicsTool* tool = ActiveTool()) {
        if (m_player->LeftButtonHeld())
            tool->ResetOptions();
        tool->CancelPending();
    }
    // A stopped macro exits with code 1.
    if (m_macro)
        EndMacro(1, QStringLiteral("The demonstration was stopped."));
    else
        Ended();
}

void TQpDemonstrationModule::Finished()
{
    // A finished macro exits with code 0 after saving its output.
    if (m_macro) {
        EndMacro(0, {});
        return;
    }
    // The title is restored before the message box is shown.
    if (QpApplication)
        QpApplication->SetTitle(m_savedTitle);
    framework::ShowMessageBox(nullptr, LocalizedString(kFinishedText), Caption(),
                              framework::kMbOk | framework::kMbIconInformation);
    Ended();
}

void TQpDemonstrationModule::Failed(const QString& message, bool& stop, const QString& line)
{
    // Every error ends the playback; the failing line is shown below the message.
    stop = true;
    if (m_macro) {
        EndMacro(1, message + QLatin1Char('\n') + line);
        return;
    }
    framework::ShowMessageBox(nullptr, message + QLatin1Char('\n') + line, Caption(),
                              framework::kMbOk | framework::kMbIconStop);
    Ended();
}

void TQpDemonstrationModule::Ended()
{
    if (QpApplication)
        QpApplication->SetTitle(m_savedTitle);
    if (OnDemonstrationEnded)
        OnDemonstrationEnded();
    // Cleared first, so the list is posted only once per demonstration started from it.
    if (ReopenList) {
        ReopenList = false;
        if (QpApplication)
            QpApplication->PostDeferredCall(MakeMethod<&TQpDemonstrationModule::ShowDemonstrations>(this),
                                            this);
    }
}

void TQpDemonstrationModule::EndMacro(int code, const QString& message)
{
    m_macro = false;
    // Only a successful run with an output name saves. No document, or a failed save, turns the
    // code into 1 and writes a note to stderr.
    if (code == 0 && !m_macroOutput.isEmpty()) {
        TQpDocument* document = QpEditor ? QpEditor->ActiveDocument() : nullptr;
        if (!document) {
            code = 1;
            std::fprintf(stderr, "No image to save to %s.\n", qPrintable(m_macroOutput));
        } else if (!document->SaveToFile(m_macroOutput, FormatOfFileName(m_macroOutput))) {
            code = 1;
            std::fprintf(stderr, "Cannot save %s.\n", qPrintable(m_macroOutput));
        }
    }
    if (!message.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(message));
    m_exitCode = code;
    // Nobody is asked anything on the way out: the macro's result is saved or reported.
    framework::SetClosingDown(true);
    // Ends the event loop with the code. ClosingDown also makes ShowDemonstrations and
    // OpenAtStartup return early if they are still called.
    QCoreApplication::exit(code);
}
