// The demonstration and demo editor modules in a program with a main window and an editor.
#include "ModalPress.h"
#include "StillPointer.h"
#include "demo/QpDemoEditorForm.h"
#include "demo/QpDemoEditorModule.h"
#include "demo/QpDemonstrationModule.h"
#include "documents/DocumentTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

using testdoc::EditorTest;

TEST_F(EditorTest, TheListReopensAfterADemonstrationAndClosingItBringsBackThePlugInPhoto)
{
    const QString folder = m_dir.filePath("Demo");
    // A script in the folder that pauses 5 seconds keeps playback running after ShowDemonstrations
    // returns, so the test stops it itself.
    ASSERT_TRUE(QDir().mkpath(folder));
    testdoc::WriteFile(folder + "/wait.dsc", "[Info]\nTitle=Wait\n[Script]\nPause 5\n");
    TQpDemonstrationModule module(std::make_unique<TStillPointer>());
    module.DemoFolder = folder + "/";
    // In plug-in mode the open photo is closed when the demonstration starts and its path is kept
    // in ReopenDocument.
    Editor->SetPlugInMode(true);
    const QString photo = MakeFile("host.jpg");
    ASSERT_NE(Open(photo), nullptr);

    PressInWindow("StartButton");
    // While playing, no document is open and the application title ends with the script's Info
    // title.
    module.ShowDemonstrations();
    ASSERT_TRUE(module.Player().IsPlaying());
    EXPECT_EQ(Editor->DocumentCount(), 0);
    EXPECT_EQ(module.ReopenDocument, photo);
    EXPECT_EQ(m_application->Title(), "Velmora - Wait");

    // A demonstration started from the window opens the window again when it ends.
    module.Player().RequestStop();
    // Stopping restores the plain title and clears ReopenList; reopening the list is left to one
    // deferred call instead of running inside RequestStop.
    EXPECT_FALSE(module.Player().IsPlaying());
    EXPECT_EQ(m_application->Title(), "Velmora");
    EXPECT_FALSE(module.ReopenList);
    ASSERT_EQ(m_application->DeferredCallCount(), 1);

    PressInWindow("CloseButton");
    // Delivering posted events runs the deferred reopening; closing that list brings back the
    // remembered photo and clears ReopenDocument.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(Editor->DocumentCount(), 1);
    EXPECT_EQ(Editor->ActiveDocument()->FileName(), photo);
    EXPECT_TRUE(module.ReopenDocument.isEmpty());
}

} // namespace

namespace {

TEST_F(EditorTest, TheHiddenDemoItemsShortcutOpensOneEditorOverTheMainWindow)
{
    TQpDemonstrationModule demonstration(std::make_unique<TStillPointer>());
    TQpDemoEditorModule module;
    // The menu item exists but is hidden, and it sits directly before FileMenuSeparator in the
    // File menu.
    ASSERT_NE(module.DemoMenuItem, nullptr);
    EXPECT_FALSE(module.DemoMenuItem->isVisible());
    const QList<QAction*> items = MainForm->FileMenuItem->actions();
    EXPECT_EQ(items.indexOf(module.DemoMenuItem) + 1, items.indexOf(MainForm->FileMenuSeparator));

    const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    QShortcut* shortcut = nullptr;
    // The shortcut is found among the main window's QShortcut children by its Ctrl+Shift+D key
    // sequence; the last match wins.
    for (QShortcut* candidate : MainForm->findChildren<QShortcut*>())
        if (candidate->key() == keys)
            shortcut = candidate;
    ASSERT_NE(shortcut, nullptr);
    EXPECT_TRUE(shortcut->isEnabled());
    // Emitting activated directly triggers the shortcut without sending any key event.
    QMetaObject::invokeMethod(shortcut, "activated");
    TQpDemoEditorForm* editor = module.Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // The editor is a tool window owned by the main window, so it stays over it.
    EXPECT_EQ(editor->parentWidget(), MainForm);
    EXPECT_TRUE(editor->windowFlags().testFlag(Qt::Tool));
    editor->close();
    module.DemoMenuItem->trigger();
    // After a close, Editor() returns the same instance and the hidden menu item shows it again.
    EXPECT_EQ(module.Editor(), editor);
    EXPECT_TRUE(editor->isVisible());
}

} // namespace
