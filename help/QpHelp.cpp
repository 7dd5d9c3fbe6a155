/*
 * Fills the Help menu with the contents, getting-started, support, update and licence items, and
 * routes each one to ShowTopic or CheckForUpdate. Topics resolve to files under HelpFolder for the
 * current language and open in the browser; a missing page is reported to the user instead. The
 * update check runs TQpInetUpdater under a window-modal progress dialog, and the outcome is
 * reported only after the in-progress flag is cleared. Settings store only the getting-started
 * flag, and Started shows that topic once, through a deferred call, when the flag is set.
 */
#include "help/QpHelp.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "help/Browser.h"
#include "help/HelpTopics.h"
#include "help/InetUpdater.h"
#include "help/VendorAddresses.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>

// Like QpAbout, this is set by the first instance only and cleared only by that instance.
TQpHelp* QpHelp = nullptr;

namespace {

// Identifies this module's node in the settings file. It must stay unchanged for saved settings to
// be read back.
constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{3F084D7D-FB21-44A5-BA4F-B6FF3AE0B41D}");
constexpr std::uint32_t kShowGettingStartedValue = 1;

} // namespace

TQpHelp::TQpHelp()
{
    if (!QpHelp)
        QpHelp = this;
    // Copied into fields so they can be changed before any topic or check uses them.
    HomePage = velmora::HomePageAddress();
    UpdateAddress = velmora::UpdateFileAddress();
    QMenu* menu = MainForm->HelpMenuItem;
    ContentsMenuItem = MainForm->AddMenuItem(QStringLiteral("Contents"), QKeySequence(Qt::Key_F1), nullptr,
                                             menu, -1, [this] { ShowTopic(velmora::kHelpContents); });
    MainForm->AddSeparator(menu, nullptr);
    GettingStartedMenuItem = MainForm->AddMenuItem(QStringLiteral("Getting Started"), {}, nullptr, menu, -1,
                                                   [this] { ShowTopic(velmora::kHelpGettingStarted); });
    SupportMenuItem = MainForm->AddMenuItem(QStringLiteral("Technical Support"), {}, nullptr, menu, -1,
                                            [this] { ShowTopic(velmora::kHelpTechnicalSupport); });
    MainForm->AddSeparator(menu, nullptr);
    CheckUpdateMenuItem = MainForm->AddMenuItem(QStringLiteral("Check for Updates..."), {}, nullptr, menu, -1,
                                                [this] { CheckForUpdate(); });
    MainForm->AddSeparator(menu, nullptr);
    LicenseMenuItem = MainForm->AddMenuItem(QStringLiteral("License Agreement"), {}, nullptr, menu, -1,
                                            [this] { ShowTopic(velmora::kHelpLicense); });
}

TQpHelp::~TQpHelp()
{
    if (QpHelp == this)
        QpHelp = nullptr;
}

QString TQpHelp::HelpFolder() const
{
    // A non-empty HelpFile is used as the folder itself; otherwise the folder is "help" beside the
    // executable.
    if (!HelpFile.isEmpty())
        return HelpFile;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

bool TQpHelp::ShowTopic(int context)
{
    // Language 0 is used when no localizer exists.
    const int language = Localizer ? Localizer->CurrentLanguage() : 0;
    const QString file = velmora::HelpTopicFile(HelpFolder(), language, context);
    if (file.isEmpty()) {
        // A user pressing F1 deserves to know why nothing opens.
        framework::ShowMessageBox(MainForm,
                                  LocalizedString(5000, QStringLiteral("The help pages are not installed")) +
                                      QStringLiteral(": ") + QDir::toNativeSeparators(HelpFolder()),
                                  QpApplication ? QpApplication->Title() : QString(),
                                  framework::kMbIconInformation);
        return false;
    }
    return velmora::OpenInBrowser(QUrl::fromLocalFile(file));
}

void TQpHelp::CheckForUpdate()
{
    // The wait runs a local event loop, in which the menu could ask for a second check.
    if (m_checking)
        return;
    // The flag is cleared before the result is reported, so the message box that follows does not
    // block a later check.
    m_checking = true;
    // Lives on this stack frame for the whole check. The handlers in RunUpdateCheck hold
    // references to it, and the dialog and timer that own those handlers are destroyed before
    // RunUpdateCheck returns.
    TQpInetUpdater updater;
    const TQpInetUpdater::TStatus status = RunUpdateCheck(updater);
    m_checking = false;
    ReportUpdateCheck(updater, status);
}

TQpInetUpdater::TStatus TQpHelp::RunUpdateCheck(TQpInetUpdater& updater)
{
    // Busy while waiting: closing the window or a termination signal cancels the check instead of
    // freeing the window under the waiting loop.
    const TQpBusyScope busy;
    QProgressDialog progress(
        LocalizedString(5001, QStringLiteral("Asking the web site for the newest version")) +
            QStringLiteral("..."),
        LocalizedString(2, QStringLiteral("Cancel")), 0, 0, MainForm);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only if the check takes longer than 400 ms, so a quick answer does not
    // flash a window.
    progress.setMinimumDuration(400);
    QObject::connect(&progress, &QProgressDialog::canceled, [&updater] { updater.Cancel(); });
    // The abort request is a flag, so it is polled every 100 ms from inside the check's event
    // loop.
    QTimer abortPoll;
    QObject::connect(&abortPoll, &QTimer::timeout, [&updater] {
        if (QpApplication && QpApplication->AbortRequested())
            updater.Cancel();
    });
    abortPoll.start(100);
    // Check blocks in a local event loop, so the dialog's Cancel button, the poll timer and the
    // menu all stay live while it waits.
    const TQpInetUpdater::TStatus status = updater.Check(
        UpdateAddress, TQpInetUpdater::SectionNames(ProductKey, Language, Edition), UpdateTimeoutMs);
    // Hides the dialog before any message box opens.
    progress.reset();
    return status;
}

void TQpHelp::ReportUpdateCheck(const TQpInetUpdater& updater, TQpInetUpdater::TStatus status)
{
    const QString title = QpApplication ? QpApplication->Title() : QString();
    switch (status) {
    case TQpInetUpdater::TStatus::Cancelled:
        // A cancelled check is silent, because the user asked for it to stop.
        return;
    case TQpInetUpdater::TStatus::Failed:
    case TQpInetUpdater::TStatus::NoVersion:
        // Not "you are using the latest version": nothing was learnt, and the user should know.
        framework::ShowMessageBox(
            MainForm,
            LocalizedString(5002,
                            QStringLiteral("The program could not find out whether a newer version exists")) +
                QStringLiteral(": ") + updater.ErrorString,
            title, framework::kMbIconExclamation);
        return;
    case TQpInetUpdater::TStatus::Found:
        break;
    }
    // The comparison works character by character. With the default Version 3.2.9, a published
    // 3.3.0 offers the download, while 3.2.10 reports that the latest version is in use.
    if (TQpInetUpdater::IsNewer(Version, updater.Version)) {
        const QString text =
            LocalizedString(3022, QStringLiteral("A new version")) + QStringLiteral(" (") + updater.Version +
            QStringLiteral(") ") +
            LocalizedString(3023, QStringLiteral("is available. Do you want to open the web site "
                                                 "to download it?"));
        if (framework::ShowMessageBox(MainForm, text, title,
                                      framework::kMbYesNo | framework::kMbIconQuestion) == framework::kIdYes)
            velmora::OpenInBrowser(QUrl(HomePage));
        return;
    }
    framework::ShowMessageBox(
        MainForm, LocalizedString(3021, QStringLiteral("You are using the latest version.")),
        LocalizedString(107, QStringLiteral("Information")), framework::kMbIconInformation);
}

void TQpHelp::Localize()
{
    ContentsMenuItem->setText(LocalizedString(128, QStringLiteral("&Contents")));
    GettingStartedMenuItem->setText(LocalizedString(165, QStringLiteral("&Getting Started")));
    SupportMenuItem->setText(LocalizedString(131, QStringLiteral("&Technical Support")));
    CheckUpdateMenuItem->setText(LocalizedString(3020, QStringLiteral("Check for &Updates")) +
                                 QStringLiteral("..."));
    LicenseMenuItem->setText(LocalizedString(130, QStringLiteral("&License Agreement")));
}

void TQpHelp::LoadSettings(TQpSDFReader& reader)
{
    if (!reader.EnterNode(1, kSettingsGuid))
        return;
    // The stored flag counts only while the program asked for the topic at start-up.
    bool value = false;
    // The stored value is read only while ShowGettingStarted is already true. So a saved false can
    // turn the topic off, but a saved true never turns it on.
    if (ShowGettingStarted && reader.ReadBoolean(kShowGettingStartedValue, value))
        ShowGettingStarted = value;
    // Reached only when EnterNode succeeded, so enter and leave always pair.
    reader.LeaveNode();
}

void TQpHelp::SaveSettings(TQpSDFWriter& writer)
{
    writer.WriteBeginNode(1, kSettingsGuid);
    writer.WriteBoolean(kShowGettingStartedValue, ShowGettingStarted);
    writer.WriteEndNode();
}

void TQpHelp::Started()
{
    if (!ShowGettingStarted || !QpApplication)
        return;
    // Cleared first, so the topic shows once per run and the next save stores false.
    ShowGettingStarted = false;
    // The topic opens from a deferred call, not from inside Started itself.
    QpApplication->PostDeferredCall(MakeMethod<&TQpHelp::ShowGettingStartedTopic>(this), this);
}

void TQpHelp::ShowGettingStartedTopic()
{
    ShowTopic(velmora::kHelpGettingStarted);
}
