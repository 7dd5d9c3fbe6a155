/*
 * Adds File > Print to the main menu and a hidden Print button to the graphics editor's standard
 * toolbar, and both call PrintCommand. The printer is created the first time Printer() is called
 * and is kept for later jobs. UpdateControls enables both controls only while the editor's Save As
 * item is enabled and the editor is not in plug-in mode. PrintCommand checks the menu item's state
 * again before it opens the modal print form for the active document.
 */
#include "print/QpGraphicsPrintModule.h"

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "print/QpGraphicsPrintForm.h"
#include "print/QpPrinter.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

TQpGraphicsPrintModule* QpGraphicsPrintModule = nullptr;

TQpGraphicsPrintModule::TQpGraphicsPrintModule()
{
    // Only the first module becomes the global; a later instance leaves it as it is, and that
    // instance's destructor then leaves it untouched too.
    if (!QpGraphicsPrintModule)
        QpGraphicsPrintModule = this;
    QMenu* file = MainForm->FileMenuItem;
    MainForm->AddSeparator(file, MainForm->FileMenuSeparator);
    PrintMenuItem = MainForm->AddMenuItem(QStringLiteral("Print..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                                          MainForm->FileMenuSeparator, file, -1, [this] { PrintCommand(); });
    // The toolbar button exists only when the editor and its standard toolbar do, which is why
    // Localize and UpdateControls check PrintToolButton for null.
    if (QpGraphicsEditor && QpGraphicsEditor->StandardToolbar) {
        PrintToolButton = MainForm->AddToolbarButton(QpGraphicsEditor->StandardToolbar, nullptr,
                                                     QStringLiteral("Print"), -1, [this] { PrintCommand(); });
        PrintToolButton->setVisible(false);
    }
}

TQpGraphicsPrintModule::~TQpGraphicsPrintModule()
{
    if (QpGraphicsPrintModule == this)
        QpGraphicsPrintModule = nullptr;
}

TQpPrinter& TQpGraphicsPrintModule::Printer()
{
    // No QPrinter is built until printing is first asked for, and the same printer then keeps its
    // settings from one job to the next.
    if (!m_printer)
        m_printer = std::make_unique<TQpPrinter>();
    return *m_printer;
}

void TQpGraphicsPrintModule::PrintCommand()
{
    TQpGraphicsDocument* document = QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    // Refuses whenever UpdateControls has disabled the menu item, whichever control made the call.
    if (!document || !PrintMenuItem->isEnabled())
        return;
    // Without an installed printer the form prints into a PDF file, so there is always somewhere to print.
    TQpGraphicsPrintForm form(*document, Printer(), MainForm);
    form.exec();
}

void TQpGraphicsPrintModule::Localize()
{
    // One localized caption serves both controls; only the menu text gets the ellipsis, because it
    // opens a form.
    const QString caption = LocalizedString(21, QStringLiteral("Print"));
    PrintMenuItem->setText(caption + QStringLiteral("..."));
    if (PrintToolButton)
        PrintToolButton->setText(caption);
}

void TQpGraphicsPrintModule::UpdateControls()
{
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->SaveAsMenuItem &&
                         QpGraphicsEditor->SaveAsMenuItem->isEnabled() && !QpGraphicsEditor->PlugInMode();
    PrintMenuItem->setEnabled(enabled);
    if (PrintToolButton)
        PrintToolButton->setEnabled(enabled);
}
