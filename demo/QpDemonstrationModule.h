#pragma once
// The module that owns the one demonstration player: it answers the player's questions (which module
// carries out a word, where a named target is), prepares the program before a demonstration, and
// tells the user how it ended. It offers the demonstrations of the demo folder in a window from the
// Help menu and, unless the user turned it off, at start-up. A demonstration may also run as a macro
// from the command line, where its end decides the program's exit code.

#include "demo/QpDemoDispatch.h"
#include "demo/QpDemoPlayback.h"
#include "framework/QpModule.h"

#include <QString>
#include <memory>
#include <optional>

class QAction;

class TQpDemonstrationModule : public TQpModuleWithControls
{
public:
    explicit TQpDemonstrationModule(std::unique_ptr<IQpPointerDriver> driver = {});
    ~TQpDemonstrationModule() override;

    TQpDemoPlayback& Player() { return *m_player; }
    TQpDemoDispatch& Dispatch() { return m_dispatch; }

    // "Demo/" beside the program; the scripts and their pictures.
    QString DemoFolder;
    // The text recorders put in Message lines before a press on the image.
    QString RecordMessage = QStringLiteral("Click");
    // Open the demonstration window again when the running demonstration ends.
    bool ReopenList = false;
    // Open the demonstration window once the program has started; kept in the settings.
    bool ShowAtStartup = true;
    // Cleared when the program runs a macro: the window would stand in its way. Not a setting.
    bool StartupWindowAllowed = true;
    // The entry the window preselects next time.
    int SelectedIndex = 0;
    // The plug-in document a demonstration closed, opened again when the window closes without a start.
    QString ReopenDocument;
    QAction* MenuItem = nullptr;
    // Set while the running demonstration was started from the command line.
    bool MacroMode() const { return m_macro; }

    // Shows the demonstration window modally and starts the demonstration the user chose.
    void ShowDemonstrations();

    // Plays demo folder + name + ".dsc" from its first line; nothing when there is no such file.
    void PlayDemo(const QString& name);
    // Plays the script at `path` as a macro: no questions, the open photo stays, and when it ends the
    // active image is saved to `output` (unless empty) and the program quits with 0, or with 1 and the
    // reason on standard error. False, with `error`, when the script cannot be read.
    bool PlayMacro(const QString& path, const QString& output, QString* error);
    // The exit code a macro decided; nothing when none ran.
    std::optional<int> MacroExitCode() const { return m_exitCode; }

    // Called after the title and the window were put back; the demonstration window reopens here.
    std::function<void()> OnDemonstrationEnded;

    void UpdateControls() override;
    void Localize() override;
    void LoadSettings(TQpSDFReader& reader) override;
    void SaveSettings(TQpSDFWriter& writer) override;
    void Started() override;

private:
    void OpenAtStartup();
    void StartScript(const TQpDemoScript& script);
    void Starting(bool& cancel);
    void QueryStop(bool& stop);
    void Finished();
    void Failed(const QString& message, bool& stop, const QString& line);
    void Ended();
    void EndMacro(int code, const QString& message);

    std::unique_ptr<TQpDemoPlayback> m_player;
    TQpDemoDispatch m_dispatch;
    QString m_savedTitle;
    bool m_macro = false;
    QString m_macroOutput;
    std::optional<int> m_exitCode;
};

extern TQpDemonstrationModule* QpDemonstration;
