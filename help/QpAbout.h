#pragma once
// Help > About: the about window over the logo, laid out from the module's table of labels.

#include "framework/QpModule.h"
#include "help/AboutLayout.h"

#include <vector>

class QAction;

class TQpAbout : public TQpModuleWithControls
{
public:
    TQpAbout();
    ~TQpAbout() override;

    QAction* AboutMenuItem = nullptr;
    std::vector<velmora::TAboutRow> Rows;
    QString LogoResource = QStringLiteral(":/help/About.svg");

    // The program's own rows: name and version on every tab, home and support pages on the first.
    static std::vector<velmora::TAboutRow> DefaultRows(const QString& version);

    // Shows the about window modally.
    void Execute();
    void Localize() override;
};

extern TQpAbout* QpAbout;
