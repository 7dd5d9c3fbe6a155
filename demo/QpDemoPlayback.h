#pragma once
// The one player of demonstrations: walks a script's lines, expands directives, turns each line into an
// action and steps it on a 10 ms rhythm until it is done. It moves the pointer through a driver, holds
// the screen for pauses and balloons, lets the user stop with a key, halts while the program is in the
// background, and keeps the recording state of the demo editor. Everything runs on the main thread.

#include "demo/script/QpDemoLanguage.h"
#include "demo/script/QpDemoScript.h"
#include "demo/script/QpDemoScriptActions.h"
#include "documents/QpDemoSupport.h"
#include "platform/QpPointerDriver.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class TQpBalloon;

enum class EQpDemoState
{
    Idle,
    Playing,
    Paused,
    Stopped,
    Recording
};

class TQpDemoPlayback final : public QObject, public IQpDemoPlayer, public IQpDemoScriptPlayer
{
public:
    using TClock = std::function<std::int64_t()>;

    // Without a driver the player picks the real pointer where there is one, else the synthetic one.
    explicit TQpDemoPlayback(std::unique_ptr<IQpPointerDriver> driver = {}, TClock clock = {});
    ~TQpDemoPlayback() override;

    // Events; each may be left empty.
    std::function<void(TQpDemoPlayback&, bool& cancel)> OnStarting;
    std::function<void(TQpDemoPlayback&)> OnFinished;
    std::function<void(TQpDemoPlayback&, bool& stop)> OnQueryStop;
    std::function<void(TQpDemoPlayback&, const QString& message, bool& stop, const QString& line)> OnError;
    std::function<void(TQpDemoPlayback&)> OnPause;
    std::function<void(TQpDemoPlayback&)> OnResume;
    std::function<void(TQpDemoPlayback&, const TQpDemoScriptParams& params, bool& found, QPoint& point)>
        OnPoint;
    std::function<void(TQpDemoPlayback&, const QString& word, bool& handled, TQpDemoScriptUserAction& action)>
        OnCommand;
    std::function<void(TQpDemoPlayback&)> OnRecordStart;
    std::function<void(TQpDemoPlayback&)> OnRecordStop;
    std::function<void(TQpDemoPlayback&, int index, const QString& line)> OnRecordLine;

    void SetScript(const TQpDemoScript& script) { m_script.Assign(script); }
    const TQpDemoScript& Script() const { return m_script; }

    // False while playing, paused or recording; true otherwise, also when OnStarting cancelled.
    bool Start(int firstLine = 0);
    bool IsPlaying() const { return m_state == EQpDemoState::Playing || m_state == EQpDemoState::Paused; }
    bool IsRecording() const { return m_state == EQpDemoState::Recording; }
    EQpDemoState State() const { return m_state; }
    int LineIndex() const { return m_line; }
    int PauseCount() const { return m_pauseCount; }
    bool LeftButtonHeld() const { return m_leftHeld; }

    void Pause();
    void Resume();
    void RequestStop();
    void ReportError(const QString& message);

    // One step of the playback; false once it has ended. Runs by itself every 10 ms while playing; tests
    // call it directly.
    bool Tick();

    int Speed() const override { return m_speed; }
    // The low 16 bits; 0 leaves the speed as it was.
    void SetSpeed(int value) override;
    QPoint PointerPosition() const override { return m_position; }
    void SetPointerPosition(QPoint point) override;

    bool StartRecording(int index);
    void InsertLine(const QString& text);
    void StopRecording();
    bool RecordMessages() const { return m_recordMessages; }
    void SetRecordMessages(bool on) { m_recordMessages = on; }

    IQpPointerDriver& Driver() { return *m_driver; }
    // The balloon of the running Message, for tests; null when none is shown.
    QWidget* BalloonWindow() const;

    // IQpDemoPlayer
    void RecordLine(const QString& text) override;
    bool ShowMessages() const override { return m_recordMessages; }
    void Error(const QString& text) override { ReportError(text); }

    // IQpDemoScriptPlayer
    bool HandleCommand(TQpDemoScriptUserAction& action) override;
    std::int64_t Now() const override { return m_clock(); }
    bool ResolvePoint(const TQpDemoScriptParams& params, QPoint& point) override;
    void SendButton(TQpDemoButton button) override;
    void ShowBalloon(QPoint point, int placement, const QString& text) override;
    void HideBalloon() override;
    std::optional<QString> BalloonText(const TQpDemoScriptBalloonAction& action) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void NextAction();
    void EndStopped();
    void InstallHooks();
    void RemoveHooks();
    void ArmTimer();
    void TimerTick();
    void ReleaseHeldButton();
    // Pauses and asks; a stop ends the playback with the button released, anything else resumes.
    void Interrupt(const std::function<void(bool& stop)>& ask);

    TQpDemoScript m_script;
    TQpDemoLanguage m_language;
    int m_line = 0;
    int m_insertion = 0;
    EQpDemoState m_state = EQpDemoState::Idle;
    int m_pauseCount = 0;
    std::unique_ptr<TQpDemoScriptAction> m_action;
    int m_speed = 5;
    QPoint m_position;
    bool m_leftHeld = false;
    bool m_recordMessages = true;

    std::unique_ptr<IQpPointerDriver> m_driver;
    TClock m_clock;
    std::unique_ptr<TQpBalloon> m_balloon;
    bool m_tooltipsOff = false;
    // One pacing source: a single-shot timer armed after each tick, and a guard against a tick
    // entered from a nested event loop of another.
    QTimer m_timer;
    bool m_inTick = false;
    bool m_hooked = false;
    bool m_appActive = true;
};
