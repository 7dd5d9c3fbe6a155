/*
 * Checks that a demonstration started from a modal window while the editor is in plug-in mode
 * closes the host photo, plays under the script's title, and on stop leaves exactly one deferred
 * call that shows the window again. Closing that window then reopens the photo kept in
 * ReopenDocument. Each PressInWindow is armed before the call that shows its window, because the
 * press is polled from inside that window's event loop.
 */
#include "ModalPress.h"
#include "StillPointer.h"
#include "demo/QpDemonstrationModule.h"
#include "documents/DocumentTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

using testdoc::EditorTest;

TEST_F(EditorTest, TheListReopensAfterADemonstrationAndClosingItBringsBackThePlugInPhoto)
{
    const QString folder = m_dir.filePath("Demo");
    ASSERT_TRUE(QDir().mkpath(folder));
    testdoc::WriteFile(folder + "/wait.dsc", "[Info]\nTitle=Wait\n[Script]\nPause 5\n");
    TQpDemonstrationModule module(std::make_unique<TStillPointer>());
    module.DemoFolder = folder + "/";
    Editor->SetPlugInMode(true);
    const QString photo = MakeFile("host.jpg");
    ASSERT_NE(Open(photo), nullptr);

    PressInWindow("StartButton");
    module.ShowDemonstrations();
    ASSERT_TRUE(module.Player().IsPlaying());
    EXPECT_EQ(Editor->DocumentCount(), 0);
    EXPECT_EQ(module.ReopenDocument, photo);
    EXPECT_EQ(m_application->Title(), "Velmora - Wait");

    // A demonstration started from the window opens the window again when it ends.
    module.Player().RequestStop();
    EXPECT_FALSE(module.Player().IsPlaying());
    EXPECT_EQ(m_application->Title(), "Velmora");
    EXPECT_FALSE(module.ReopenList);
    ASSERT_EQ(m_application->DeferredCallCount(), 1);

    // Armed before the deferred call runs, so that the press lands once the reshown window is
    // modal.
    PressInWindow("CloseButton");
    // Runs the one deferred call, which reopens the window; the armed press closes it, and only
    // then is the photo opened again and ReopenDocument emptied.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(Editor->DocumentCount(), 1);
    EXPECT_EQ(Editor->ActiveDocument()->FileName(), photo);
    EXPECT_TRUE(module.ReopenDocument.isEmpty());
}

} // namespace
