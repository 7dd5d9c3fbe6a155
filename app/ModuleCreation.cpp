/*
 * Builds the application's modules at start-up in a fixed order. The graphics editor comes first
 * because later steps use its buttons, toolbar and demo folder. Then come print, help, about and
 * the tool panel, a progress bar on the main window's status bar, each tool from the tool table,
 * and last the demonstration modules. The globals ToolbarImageList and ProgressMeter are set here.
 * TModule registers itself with QpApplication when one exists, then runs the whole creation, and
 * its destructor removes that registration.
 */
#include "app/ModuleCreation.h"

#include "app/ToolTable.h"
#include "demo/QpDemoEditorModule.h"
#include "demo/QpDemonstrationModule.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsView.h"
#include "framework/CommonDataModule.h"
#include "framework/MainForm.h"
#include "framework/QpApplication.h"
#include "framework/ToolPanelModule.h"
#include "help/QpAbout.h"
#include "help/QpHelp.h"
#include "print/QpGraphicsPrintModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

void CreateCoreModules()
{
    // Set before the first module is created.
    ToolbarImageList = &CommonDataModule->ToolbarImages;

    // The image editor creates the main window, its commands, the Standard toolbar and the hand tool.
    TQpGraphicsEditor* editor = nullptr;
    // CreateModule fills the null pointer it is given, and editor is used right after, so the call
    // must set it.
    QpApplication->CreateModule(editor);
    editor->DemonstrationFolder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Demo")) + QLatin1Char('/');

    // Each toolbar button and its matching menu item get the same image index.
    MainForm->SetImageIndex(editor->NextImageButton, 15);
    MainForm->SetImageIndex(editor->PrevImageButton, 14);
    MainForm->SetImageIndex(editor->ZoomInButton, 10);
    MainForm->SetImageIndex(editor->ZoomInMenuItem, 10);
    MainForm->SetImageIndex(editor->ZoomOutButton, 11);
    MainForm->SetImageIndex(editor->ZoomOutMenuItem, 11);
    MainForm->SetImageIndex(editor->ActualSizeButton, 12);
    MainForm->SetImageIndex(editor->ActualSizeMenuItem, 12);
    MainForm->SetImageIndex(editor->ScaleToBestFitButton, 13);
    MainForm->SetImageIndex(editor->ScaleToBestFitMenuItem, 13);

    TQpGraphicsPrintModule* print = nullptr;
    QpApplication->CreateModule(print);
    TQpHelp* help = nullptr;
    QpApplication->CreateModule(help);
    help->ProductKey = QStringLiteral("Velmora");
    help->Language = QStringLiteral("English");
    help->Edition = QStringLiteral("Desktop");
    help->Version = QStringLiteral("3.2.9");
    TQpAbout* about = nullptr;
    QpApplication->CreateModule(about);
    // Built from help->Version, so help must already be created and its Version set.
    about->Rows = TQpAbout::DefaultRows(help->Version);

    TQpToolPanelModule* toolPanel = nullptr;
    QpApplication->CreateModule(toolPanel);
    toolPanel->SetWrap();

    MainForm->AddSeparator(editor->StandardToolbar, nullptr);

    // The bar is parented to the status bar, and addPermanentWidget keeps it on the right, past
    // temporary messages.
    auto* bar = new QProgressBar(MainForm->StatusBar);
    bar->setTextVisible(false);
    bar->setFixedWidth(200);
    MainForm->StatusBar->addPermanentWidget(bar);
    // CommonDataModule owns the meter; the global ProgressMeter is only a borrowed pointer and
    // stays valid while that owner keeps it.
    CommonDataModule->ProgressMeterOwner = std::make_unique<TProgressMeter>(bar);
    ProgressMeter = CommonDataModule->ProgressMeterOwner.get();
    ProgressMeter->Start(0);

    // Tools are created in table order. A tool without a Button gets no image. If several entries
    // asked to activate, the last one created would stay active.
    for (const TToolEntry& entry : ToolTable()) {
        TQpGraphicsTool* tool = entry.Create();
        if (tool->Button)
            MainForm->SetImageIndex(tool->Button, entry.ToolbarImage);
        if (entry.ActivateOnCreation)
            editor->SetActiveTool(tool);
    }

    TQpDemonstrationModule* demonstration = nullptr;
    QpApplication->CreateModule(demonstration);
    demonstration->DemoFolder = editor->DemonstrationFolder;
    // The returned pointer is not needed, so the template overload is used.
    QpApplication->CreateModule<TQpDemoEditorModule>();
}

} // namespace

TModule::TModule()
{
    if (QpApplication)
        QpApplication->AddComponent(this, nullptr);
    // Runs on every construction, after the registration above.
    CreateCoreModules();
}

TModule::~TModule()
{
    // Skipped when the application object is already gone.
    if (QpApplication)
        QpApplication->RemoveComponent(this);
}
