/*
 * Adds a hidden Demo item to the main window's File menu and an application-wide shortcut, either
 * of which opens the one demo editor. The editor is made on first use over the demonstration
 * module and placed at the main window's upper right. QpDemoEditor points to the first module
 * made, until that module is destroyed.
 */
#include "demo/QpDemoEditorModule.h"

#include "demo/QpDemoEditorForm.h"
#include "demo/QpDemonstrationModule.h"
#include "framework/MainForm.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <algorithm>

TQpDemoEditorModule* QpDemoEditor = nullptr;

namespace {

const QKeySequence kEditorKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_D);

// How far the bars and panels docked on `side` reach into the main window from that side.
int DockedDepth(const TMainForm& window, Qt::ToolBarArea bars, Qt::DockWidgetArea panels, bool vertical)
{
    // Top bars are measured from under the menu: a bar whose bottom is at 59 under a 20-pixel menu
    // reaches 40. Right bars reach from their left edge to the window's width.
    const int menu = window.menuWidget() ? window.menuWidget()->height() : 0;
    int depth = 0;
    for (QToolBar* bar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isVisible() && window.toolBarArea(bar) == bars)
            depth = std::max(depth, vertical ? bar->geometry().bottom() + 1 - menu
                                             : window.width() - bar->geometry().left());
    // Panels add their full height or width on top of the deepest bar; hidden and floating ones
    // are left out.
    int panelDepth = 0;
    for (QDockWidget* panel : window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (panel->isVisible() && !panel->isFloating() && window.dockWidgetArea(panel) == panels)
            panelDepth = std::max(panelDepth, vertical ? panel->height() : panel->width());
    return depth + panelDepth;
}

} // namespace

TQpDemoEditorModule::TQpDemoEditorModule()
{
    // Only the first module becomes QpDemoEditor.
    if (!QpDemoEditor)
        QpDemoEditor = this;
    // Without a main window there is no menu item or shortcut; ShowEditor still works when called
    // directly.
    if (!MainForm)
        return;
    DemoMenuItem = MainForm->AddMenuItem(QStringLiteral("Demo"), kEditorKeys, MainForm->FileMenuSeparator,
                                         MainForm->FileMenuItem, -1, [this] { ShowEditor(); });
    DemoMenuItem->setVisible(false);
    m_shortcut = new QShortcut(kEditorKeys, MainForm);
    // Application-wide, so the keys also work while the editor or another window has focus.
    m_shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(m_shortcut, &QShortcut::activated, this, [this] { ShowEditor(); });
}

TQpDemoEditorModule::~TQpDemoEditorModule()
{
    // The shortcut belongs to the main window; its connection ends with this module.
    m_editor.reset();
    if (QpDemoEditor == this)
        QpDemoEditor = nullptr;
}

void TQpDemoEditorModule::ShowEditor()
{
    // Nothing to edit without the demonstration module, whose player the editor drives.
    if (!QpDemonstration)
        return;
    if (!m_editor) {
        m_editor = std::make_unique<TQpDemoEditorForm>(*QpDemonstration, MainForm);
        // Placed only when made; later shows keep the window wherever it was moved.
        PlaceEditor();
    }
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
}

void TQpDemoEditorModule::PlaceEditor()
{
    if (!MainForm)
        return;
    // At the main window's upper right, just inside its docked bars and panels.
    const QRect frame = MainForm->geometry();
    const int menu = MainForm->menuWidget() ? MainForm->menuWidget()->height() : 0;
    // Example: frame top 100, menu 20, top bars reaching 40 and no panel give 100 + 20 + 40 + 4 =
    // 164.
    const int top =
        frame.top() + menu + DockedDepth(*MainForm, Qt::TopToolBarArea, Qt::TopDockWidgetArea, true) + 4;
    const int left = frame.right() + 1 - m_editor->frameGeometry().width() -
                     DockedDepth(*MainForm, Qt::RightToolBarArea, Qt::RightDockWidgetArea, false) - 4;
    m_editor->move(left, top);
}

void TQpDemoEditorModule::UpdateControls()
{
    // Only a visible editor is refreshed.
    if (m_editor && m_editor->isVisible())
        m_editor->UpdateActions();
}
