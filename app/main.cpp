// Velmora: cut an object out of a photograph.

#include "app/ModuleCreation.h"
#include "demo/QpDemonstrationModule.h"
#include "documents/QpEditor.h"
#include "framework/CommonDataModule.h"
#include "framework/Localizer.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "framework/WidgetMap.h"
#include "platform/Languages.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// "--play SCRIPT" and "--save FILE" are taken out of the arguments, so the photo that may follow is the
// first argument as always.
struct TMacroOptions
{
    QString Script;
    QString Output;
    bool Bad = false;
};

TMacroOptions TakeMacroOptions(int& argc, char** argv)
{
    TMacroOptions options;
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        const bool play = std::strcmp(argv[i], "--play") == 0;
        const bool save = std::strcmp(argv[i], "--save") == 0;
        if (!play && !save) {
            kept.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc) {
            options.Bad = true;
            break;
        }
        (play ? options.Script : options.Output) = QString::fromLocal8Bit(argv[++i]);
    }
    options.Bad = options.Bad || (!options.Output.isEmpty() && options.Script.isEmpty());
    argc = static_cast<int>(kept.size());
    for (int i = 0; i < argc; ++i)
        argv[i] = kept[static_cast<std::size_t>(i)];
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const TMacroOptions macro = TakeMacroOptions(argc, argv);
    if (macro.Bad) {
        std::fputs("Usage: Velmora [--play SCRIPT.dsc [--save FILE]] [PHOTO]\n", stderr);
        return 2;
    }
    QApplication platformApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // Qt adopts the user's locale for the C library too; numbers in settings, scripts and
    // files must read the same in every language.
    std::setlocale(LC_NUMERIC, "C");

    TQpApplication application;
    TQpLocalizer localizer(platform::ProgramFolder(), platform::UserDefaultLanguageId());

    application.Initialize();
    application.SetTitle(QStringLiteral("Velmora"));
    TCommonDataModule* commonDataModule = nullptr;
    application.CreateForm(commonDataModule);
    TModule* module = nullptr;
    application.CreateForm(module);

    // Nobody is there to answer when the session ends: the work goes into recovery copies, every
    // question answers itself, and every modal loop ends with the main one. The settings are written as
    // Run returns.
    platform::CloseOnTerminationSignals([] {
        if (QpEditor)
            QpEditor->WriteRecoveryCopies();
        framework::SetClosingDown(true);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        QCoreApplication::exit(QpEditor && QpEditor->PlugInMode() ? -1 : 0);
    });
    // Test drivers find the buttons through this map; it costs nothing unless asked for.
    const std::unique_ptr<TWidgetMap> widgetMap = TWidgetMap::FromEnvironment();
    if (!macro.Script.isEmpty() && QpDemonstration)
        QpDemonstration->StartupWindowAllowed = false;
    if (!macro.Script.isEmpty())
        // After the start-up calls, once the photo is open.
        QTimer::singleShot(0, [&macro] {
            QString error;
            if (QpDemonstration && !QpDemonstration->PlayMacro(macro.Script, macro.Output, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                framework::SetClosingDown(true);
                QCoreApplication::exit(1);
            }
        });
    int exitCode = application.Run();
    // The editor decides the code: in plug-in mode it tells the host whether the image came back. A
    // macro decides it by how it ended.
    if (QpEditor)
        exitCode = QpEditor->ExitCode();
    if (!macro.Script.isEmpty())
        exitCode =
            QpDemonstration && QpDemonstration->MacroExitCode() ? *QpDemonstration->MacroExitCode() : 1;
    // Modules go first; they still unregister from the localizer and the idle list.
    application.DestroyComponents();
    return exitCode;
}
