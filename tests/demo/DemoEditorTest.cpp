/*
 * Checks TQpDemoEditorForm, the editor for a demo script's sections. It covers recording through
 * the module's player into the script text, adding and deleting language tabs, the record message
 * combo box, saving sections in tab order, and playing the script from the editor. The fixture
 * builds the module around a TStillPointer and gives the editor a TRecordingModule as its only
 * module. It also hooks message boxes to record their flags and answer yes.
 */
#include "../support/QtApplication.h"
#include "StillPointer.h"
#include "demo/QpDemoEditorForm.h"
#include "demo/QpDemonstrationModule.h"
#include "framework/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A module that records what a user did through the player it was given.
class TRecordingModule : public IQpDemoSupport
{
public:
    void DemoCommand(IQpDemoPlayer*, const QString&, bool&, TQpDemoScriptUserAction*,
                     const TQpDemoParams&) override
    {
    }
    void DemoPoint(IQpDemoPlayer*, const TQpDemoParams&, bool&, QPoint&) override {}
    // The player is kept only between record start and stop, so the test can record commands
    // through it as a user would.
    void DemoRecordStart(IQpDemoPlayer* player) override { Player = player; }
    void DemoRecordStop(IQpDemoPlayer*) override { Player = nullptr; }
    IQpDemoPlayer* Player = nullptr;
};

class DemoEditor : public testing::Test
{
protected:
    // Members start in declaration order, so m_recorder is built before m_editor, whose provider
    // returns its address.
    DemoEditor()
        : m_app(TestApplication()), m_module(std::make_unique<TStillPointer>()),
          m_editor(m_module, nullptr, [this] { return std::vector<IQpDemoSupport*>{&m_recorder}; })
    {
        // Every question is answered yes. The destructor removes the hook so it does not reach
        // later tests.
        framework::SetMessageBoxHook([this](const QString&, const QString&, int flags) {
            Boxes << flags;
            return framework::kIdYes;
        });
    }
    ~DemoEditor() override { framework::SetMessageBoxHook({}); }

    QStringList Tabs() const
    {
        QStringList names;
        for (int i = 0; i < m_editor.SectionsTabControl->count(); ++i)
            names << m_editor.SectionsTabControl->tabText(i);
        return names;
    }
    // An ASSERT failure here leaves only this helper; the calling test goes on.
    void Open(const QByteArray& text)
    {
        QFile file(m_dir.filePath("in.dsc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_TRUE(m_editor.OpenFile(file.fileName()));
    }

    QApplication& m_app;
    QTemporaryDir m_dir;
    TQpDemonstrationModule m_module;
    TRecordingModule m_recorder;
    TQpDemoEditorForm m_editor;
    QList<int> Boxes;
};

TEST_F(DemoEditor, RecordingAppendsToTheScriptAndGivesTheHandlersBack)
{
    int previousStops = 0;
    // This handler is set before recording. It must not run at Stop, yet must be back in place
    // afterwards, as the last lines check.
    m_module.Player().OnRecordStop = [&previousStops](TQpDemoPlayback&) { ++previousStops; };
    m_editor.ScriptMemo->setPlainText("Pause 1\nPause 2\n");
    m_editor.Record();
    ASSERT_TRUE(m_module.Player().IsRecording());
    ASSERT_NE(m_recorder.Player, nullptr);
    EXPECT_FALSE(m_editor.ScriptMemo->isEnabled());
    EXPECT_FALSE(m_editor.PlayAction->isEnabled());
    EXPECT_TRUE(m_editor.StopAction->isEnabled());
    // A recorded word is preceded by a curved move to the target of the same name.
    m_recorder.Player->RecordCommand("ZoomIn", {});
    m_editor.Stop();

    EXPECT_FALSE(m_module.Player().IsRecording());
    EXPECT_EQ(m_recorder.Player, nullptr);
    EXPECT_TRUE(m_editor.ScriptMemo->isEnabled());
    const QStringList expected = {"Pause 1", "Pause 2", "MouseCurvedMove ZoomIn", "ZoomIn"};
    EXPECT_EQ(m_editor.Script().Commands(), expected);
    // The memo is rebuilt from the commands joined by newlines, so the original trailing newline
    // is gone.
    EXPECT_EQ(m_editor.ScriptMemo->toPlainText(), expected.join('\n'));
    EXPECT_EQ(previousStops, 0);
    m_module.Player().OnRecordStop(m_module.Player());
    EXPECT_EQ(previousStops, 1);
}

TEST_F(DemoEditor, AddingALanguageTwiceSelectsTheExistingTab)
{
    // The code is trimmed, the new tab is selected, and the memo shows its empty section.
    m_editor.AddLanguage(" 1049 ");
    EXPECT_EQ(Tabs(), QStringList({"Info", "Script", "1049"}));
    EXPECT_EQ(m_editor.SectionsTabControl->currentIndex(), 2);
    EXPECT_TRUE(m_editor.ScriptMemo->toPlainText().isEmpty());
    m_editor.ScriptMemo->setPlainText("Title=Demo");
    m_editor.SectionsTabControl->setCurrentIndex(1);
    // Adding a language that exists selects its tab and keeps its text, and a blank code adds
    // nothing.
    m_editor.AddLanguage("1049");
    m_editor.AddLanguage("   ");
    EXPECT_EQ(Tabs(), QStringList({"Info", "Script", "1049"}));
    EXPECT_EQ(m_editor.SectionsTabControl->currentIndex(), 2);
    EXPECT_EQ(m_editor.ScriptMemo->toPlainText(), "Title=Demo");
}

TEST_F(DemoEditor, TheMessageBoxSetsTheRecordMessageAndKeepsNewTextsOnTop)
{
    EXPECT_EQ(m_editor.MessageComboBox->currentText(), "Click");
    // Editing the text updates RecordMessage at once. Return stores a new text at the top of the
    // list, and "Click", already there, is not added twice.
    m_editor.MessageComboBox->setEditText("Drag here");
    EXPECT_EQ(m_module.RecordMessage, "Drag here");
    QMetaObject::invokeMethod(m_editor.MessageComboBox->lineEdit(), "returnPressed");
    m_editor.MessageComboBox->setEditText("Click");
    QMetaObject::invokeMethod(m_editor.MessageComboBox->lineEdit(), "returnPressed");
    ASSERT_EQ(m_editor.MessageComboBox->count(), 2);
    EXPECT_EQ(m_editor.MessageComboBox->itemText(0), "Drag here");
    EXPECT_EQ(m_module.RecordMessage, "Click");
}

TEST_F(DemoEditor, SavesSectionsInTabOrder)
{
    // The new language goes after the opened sections, and saving keeps tab order, including the
    // non-ASCII text.
    Open("[1049]\nTitle=Demo\n[Info]\nTitle=Demo\n[Script]\nPause 1\n");
    m_editor.AddLanguage("1031");
    m_editor.ScriptMemo->setPlainText("Title=Vorführung");
    const QString out = m_dir.filePath("out.dsc");
    ASSERT_TRUE(m_editor.SaveToFile(out));
    TQpDemoScript saved;
    ASSERT_TRUE(saved.LoadFromFile(out));
    QStringList names;
    for (int i = 0; i < saved.SectionCount(); ++i)
        names << saved.Section(i).Name;
    EXPECT_EQ(names, QStringList({"1049", "Info", "Script", "1031"}));
    EXPECT_EQ(saved.Section(3).Lines, QStringList({"Title=Vorführung"}));
    EXPECT_EQ(saved.Commands(), QStringList({"Pause 1"}));
}

TEST_F(DemoEditor, DeleteLanguageKeepsInfoAndScriptWhereverTheyStand)
{
    struct TCase
    {
        QByteArray File;
        int Tab;
        QStringList After;
    };
    // Only language tabs are deleted, and the action is disabled on Info and Script. After a
    // deletion the Script tab is selected; otherwise the selection stays.
    const TCase cases[] = {
        {"[1049]\n[Info]\n[Script]\n", 0, {"Info", "Script"}},
        {"[1049]\n[Info]\n[Script]\n", 1, {"1049", "Info", "Script"}},
        {"[1049]\n[Info]\n[Script]\n", 2, {"1049", "Info", "Script"}},
        {"[Script]\n[1031]\n[Info]\n", 1, {"Script", "Info"}},
        {"[Script]\n[1031]\n[Info]\n", 2, {"Script", "1031", "Info"}},
        {"[Info]\n[Script]\n", 0, {"Info", "Script"}},
    };
    for (const TCase& c : cases) {
        Open(c.File);
        m_editor.SectionsTabControl->setCurrentIndex(c.Tab);
        const bool deletes = c.After.size() < Tabs().size();
        EXPECT_EQ(m_editor.DeleteLanguageAction->isEnabled(), deletes) << c.File.data();
        m_editor.DeleteLanguage();
        EXPECT_EQ(Tabs(), c.After) << c.File.data() << " tab " << c.Tab;
        const QString selected =
            m_editor.SectionsTabControl->tabText(m_editor.SectionsTabControl->currentIndex());
        EXPECT_EQ(selected, deletes ? QStringLiteral("Script") : c.After[c.Tab]);
    }
}

TEST_F(DemoEditor, AnEditorPlaybackEndsThroughTheModuleAndReturnsToTheEditor)
{
    TQpDemoPlayback& player = m_module.Player();
    for (const bool stop : {false, true}) {
        Boxes.clear();
        m_editor.show();
        m_editor.ScriptMemo->setPlainText(stop ? "Pause 5" : "Pause 0");
        // Playing hides the editor until playback ends.
        m_editor.Play();
        ASSERT_TRUE(player.IsPlaying());
        EXPECT_FALSE(m_editor.isVisible());
        if (stop) {
            // Stopping asks a yes/no question, and the hook's yes ends playback.
            player.RequestStop();
            EXPECT_EQ(Boxes, QList<int>({framework::kMbYesNo | framework::kMbIconQuestion}));
        } else {
            // "Pause 0" ends within a few ticks and shows an information box.
            for (int i = 0; i < 5 && player.IsPlaying(); ++i)
                player.Tick();
            EXPECT_EQ(Boxes, QList<int>({framework::kMbOk | framework::kMbIconInformation}));
        }
        EXPECT_TRUE(m_editor.isVisible());
        // Ending an editor playback does not reopen the list.
        EXPECT_FALSE(m_module.ReopenList);
        // The module's own handlers are back: a second finish does not show the editor again.
        m_editor.hide();
        player.OnFinished(player);
        EXPECT_FALSE(m_editor.isVisible());
        for (int i = 0; i < 3; ++i)
            player.Tick();
    }
}

} // namespace
