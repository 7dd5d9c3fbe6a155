#pragma once
// Owns the demo editor: a hidden "Demo" item in the File menu and its shortcut Ctrl+Shift+D, which
// open the editor window, made on first use and kept until the module goes.

#include "framework/QpModule.h"

#include <memory>

class QAction;
class QShortcut;
class TQpDemoEditorForm;

class TQpDemoEditorModule : public TQpModuleWithControls
{
public:
    TQpDemoEditorModule();
    ~TQpDemoEditorModule() override;

    QAction* DemoMenuItem = nullptr;

    // Shows the editor, making it first when there is none yet.
    void ShowEditor();
    // Null until first shown.
    TQpDemoEditorForm* Editor() const { return m_editor.get(); }

    void UpdateControls() override;

private:
    void PlaceEditor();

    // Qt gives no shortcut to a hidden menu item; the editor must stay reachable.
    QShortcut* m_shortcut = nullptr;
    std::unique_ptr<TQpDemoEditorForm> m_editor;
};

extern TQpDemoEditorModule* QpDemoEditor;
