#include "StillPointer.h"
#include "demo/QpDemonstrationModule.h"
#include "documents/DocumentTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

using testdoc::EditorTest;

void PressInWindow(const char* button)
{
    QTimer::singleShot(0, [button] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
}

TEST_F(EditorTest, APlugInPhotoClosedForADemonstrationComesBackWhenTheWindowClosesWithoutAStart)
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

    // Stopped without reopening the list, as after a start by name.
    module.ReopenList = false;
    module.Player().RequestStop();
    EXPECT_FALSE(module.Player().IsPlaying());
    EXPECT_EQ(m_application->Title(), "Velmora");

    PressInWindow("CloseButton");
    module.ShowDemonstrations();
    ASSERT_EQ(Editor->DocumentCount(), 1);
    EXPECT_EQ(Editor->ActiveDocument()->FileName(), photo);
    EXPECT_TRUE(module.ReopenDocument.isEmpty());
}

} // namespace
