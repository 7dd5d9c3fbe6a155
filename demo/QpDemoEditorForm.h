#pragma once
// The authoring window for demonstration scripts: one tab per section, the selected section's lines in
// a text box, files opened and saved, language sections added and deleted, and the script played or
// recorded with the program's one player. The form owns the script it edits; while it plays or records
// it borrows some of the player's handlers and gives them back when the playback or recording ends.

#include "demo/QpDemoPlayback.h"
#include "demo/script/QpDemoScript.h"

#include <QMainWindow>
#include <functional>
#include <vector>

class IQpDemoSupport;
class QAction;
class QComboBox;
class QPlainTextEdit;
class QTabBar;
class TQpDemonstrationModule;

class TQpDemoEditorForm : public QMainWindow
{
public:
    using TModules = std::function<std::vector<IQpDemoSupport*>()>;

    // `modules` are the ones that record while the editor records; the application's by default.
    explicit TQpDemoEditorForm(TQpDemonstrationModule& module, QWidget* parent = nullptr,
                               TModules modules = {});
    ~TQpDemoEditorForm() override;

    // The edited script, with the text box's lines stored into their section.
    const TQpDemoScript& Script();
    int CurrentSection() const;
    // Whether the section at `index` may be deleted: any but the Info and Script sections.
    bool CanDeleteSection(int index) const;

    void New();
    // False, after telling the user, when the file cannot be read or written.
    bool OpenFile(const QString& path);
    bool SaveToFile(const QString& path);
    // An empty or blank name does nothing; an existing section is selected; otherwise a new empty
    // section is appended and selected.
    void AddLanguage(const QString& name);
    void DeleteLanguage();
    void Play();
    void Record();
    void Stop();
    void SetShowMessages(bool on);
    // Enables the commands for the player's state.
    void UpdateActions();

    QTabBar* SectionsTabControl = nullptr;
    QPlainTextEdit* ScriptMemo = nullptr;
    QComboBox* MessageComboBox = nullptr;
    QAction* NewAction = nullptr;
    QAction* OpenAction = nullptr;
    QAction* SaveAsAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* AddLanguageAction = nullptr;
    QAction* DeleteLanguageAction = nullptr;
    QAction* PlayAction = nullptr;
    QAction* RecordAction = nullptr;
    QAction* StopAction = nullptr;
    QAction* ShowMessagesAction = nullptr;

private:
    struct TSelection
    {
        int Start = 0;
        int Length = 0;
    };

    void BuildMenus();
    void OpenWithDialog();
    void SaveWithDialog();
    void AddLanguageWithDialog();
    void RebuildTabs();
    void TabChanged(int index);
    void StoreMemo();
    void LoadMemo(int index);
    void MessageChanged(const QString& text);
    void EndPlayback();
    void RecordingStarted(TQpDemoPlayback& player);
    void RecordingStopped(TQpDemoPlayback& player);
    void RestoreRecordHandlers();

    TQpDemonstrationModule& m_module;
    TQpDemoPlayback& m_player;
    TModules m_modules;
    TQpDemoScript m_script;
    std::vector<TSelection> m_selections;
    int m_current = -1;
    bool m_playing = false;

    std::function<void(TQpDemoPlayback&)> m_savedFinished;
    std::function<void(TQpDemoPlayback&, bool&)> m_savedQueryStop;
    std::function<void(TQpDemoPlayback&, const QString&, bool&, const QString&)> m_savedError;
    std::function<void(TQpDemoPlayback&)> m_savedRecordStart;
    std::function<void(TQpDemoPlayback&)> m_savedRecordStop;
    std::function<void(TQpDemoPlayback&, int, const QString&)> m_savedRecordLine;
};
