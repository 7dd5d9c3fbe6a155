/*
 * Adds an About item to the Help menu when constructed, and makes this module the global QpAbout
 * if no other has claimed it. The item shows a modal TQpAboutForm built from Rows and
 * LogoResource, centred on the main window. DefaultRows supplies the program's own rows, and
 * Localize renames the menu item.
 */
#include "help/QpAbout.h"

#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "help/QpAboutForm.h"
#include "help/VendorAddresses.h"

#include <QAction>
#include <QMenu>

using namespace velmora;

// Only the first module constructed sets this, and only that module's destructor clears it, so a
// second instance never replaces or erases it.
TQpAbout* QpAbout = nullptr;

// The logo lives in this static library's resources, which the linker keeps only when named.
static void InitHelpResources()
{
    Q_INIT_RESOURCE(help);
}

TQpAbout::TQpAbout()
{
    if (!QpAbout)
        QpAbout = this;
    // Registered at construction, so the logo resource resolves when the form first paints it.
    InitHelpResources();
    MainForm->AddSeparator(MainForm->HelpMenuItem, nullptr);
    AboutMenuItem = MainForm->AddMenuItem(QStringLiteral("About"), {}, nullptr, MainForm->HelpMenuItem, -1,
                                          [this] { Execute(); });
}

TQpAbout::~TQpAbout()
{
    if (QpAbout == this)
        QpAbout = nullptr;
}

std::vector<TAboutRow> TQpAbout::DefaultRows(const QString& version)
{
    return {
        {156, QStringLiteral("Velmora"), kAboutBold, 96, 96, 0, 0, 0, -1},
        {0, version, kAboutBold | kAboutSameLine, 0, 0, 0, 0, 0, -1},
        {54, QStringLiteral("Web site"), kAboutRightAligned | kAboutColon, 16, 132, 75, 0, 0, 0},
        {0, HomePageAddress(), kAboutSameLine | kAboutLink, 0, 0, 0, 0, 0, 0},
        {56, QStringLiteral("Support"), kAboutRightAligned | kAboutColon, 0, 0, 75, 0, 0.5f, 0},
        {0, SupportPageAddress(), kAboutSameLine | kAboutLink, 0, 0, 0, 0, 0, 0},
    };
}

void TQpAbout::Execute()
{
    TQpAboutForm form(Rows, LogoResource, MainForm);
    // The form's size hint is read before exec, so the window's centre lands on the main window's
    // centre. Without a main form, the window keeps its default position.
    if (MainForm)
        form.move(MainForm->geometry().center() -
                  QPoint(form.sizeHint().width() / 2, form.sizeHint().height() / 2));
    form.exec();
}

void TQpAbout::Localize()
{
    AboutMenuItem->setText(LocalizedString(47, QStringLiteral("About")));
}
