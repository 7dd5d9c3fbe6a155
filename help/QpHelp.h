#pragma once
// The Help menu's own items: the help pages at fixed topics, opened in the desktop's browser, and the
// check for a newer version on the vendor's web site.

#include "framework/QpModule.h"
#include "help/InetUpdater.h"

#include <QString>

class QAction;

class TQpHelp : public TQpModuleWithControls
{
public:
    TQpHelp();
    ~TQpHelp() override;

    QAction* ContentsMenuItem = nullptr;
    QAction* GettingStartedMenuItem = nullptr;
    QAction* SupportMenuItem = nullptr;
    QAction* CheckUpdateMenuItem = nullptr;
    QAction* LicenseMenuItem = nullptr;

    // The folder of help pages; empty means "help" beside the program.
    QString HelpFile;
    QString ProductKey = QStringLiteral("Velmora");
    QString Version = QStringLiteral("3.2.9");
    QString Language = QStringLiteral("English");
    QString Edition = QStringLiteral("Desktop");
    QString HomePage;
    QString UpdateAddress;
    // How long the update check may wait for the web site.
    int UpdateTimeoutMs = 15000;
    bool ShowGettingStarted = false;

    QString HelpFolder() const;
    // Opens the topic's page; false (after telling the user) when the help has no such page.
    bool ShowTopic(int context);
    void CheckForUpdate();

    void Localize() override;
    void LoadSettings(TQpSDFReader& reader) override;
    void SaveSettings(TQpSDFWriter& writer) override;
    void Started() override;

private:
    void ShowGettingStartedTopic();
    TQpInetUpdater::TStatus RunUpdateCheck(TQpInetUpdater& updater);
    void ReportUpdateCheck(const TQpInetUpdater& updater, TQpInetUpdater::TStatus status);

    bool m_checking = false;
};

// The one help module; null before it is created.
extern TQpHelp* QpHelp;
