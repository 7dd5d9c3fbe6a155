/*
 * Plays a demonstration script one action per tick of a 10 ms single-shot timer, moving a pointer
 * through a driver and showing balloons, and records lines into the same script. Start installs an
 * application event filter and an activation watch. Leaving the program, minimising a window or a
 * call to Pause adds to a pause count that Resume pays back. A stop key or an error goes through
 * Interrupt, which asks before stopping. Tick cleans up a stopped run and NextAction ends a
 * finished one, and both remove the hooks. Words and named points the actions cannot resolve go to
 * OnCommand and OnPoint.
 */
#include "demo/QpDemoPlayback.h"

#include "demo/QpBalloon.h"
#include "demo/QpSyntheticPointerDriver.h"
#include "framework/Localizer.h"
#include "framework/QpApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QToolTip>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace {

constexpr int kTickMilliseconds = 10;

// The keys that stop a playing demonstration: Tab, Enter, the modifiers, Pause, Caps Lock, Esc, Space,
// End, Home, the arrows, Print, Insert, Delete, Help, digits, letters, the system keys, the keypad and
// the function keys, Num Lock and Scroll Lock. Backspace, Page Up, Page Down and the menu key pass.
bool IsStopKey(const QKeyEvent& event)
{
    const int key = event.key();
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return true;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return true;
    // Any keypad key but Page Up and Page Down stops, the keypad's arrows and operators included.
    if (event.modifiers() & Qt::KeypadModifier)
        return key != Qt::Key_PageUp && key != Qt::Key_PageDown;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Print:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Help:
    case Qt::Key_Sleep:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Period:
    case Qt::Key_Slash:
        return true;
    default:
        return false;
    }
}

TQpDemoPlayback::TClock SteadyClock()
{
    // Shared so every copy of the clock reads one timer, started when the clock is made.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return static_cast<std::int64_t>(timer->elapsed()); };
}

} // namespace

// A null driver or an empty clock falls back to the platform driver and a millisecond clock from
// QElapsedTimer.
TQpDemoPlayback::TQpDemoPlayback(std::unique_ptr<IQpPointerDriver> driver, TClock clock)
    : m_driver(driver ? std::move(driver) : CreatePointerDriver()),
      m_clock(clock ? std::move(clock) : SteadyClock())
{
    // Single-shot and re-armed after each tick, so ticks never queue up behind a long one.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kTickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { TimerTick(); });
}

TQpDemoPlayback::~TQpDemoPlayback()
{
    // The action may still hold a balloon it gives back to the player.
    m_action.reset();
    HideBalloon();
    RemoveHooks();
}

bool TQpDemoPlayback::Start(int firstLine)
{
    if (IsPlaying() || IsRecording())
        return false;
    // An expansion left over from an earlier run is dropped.
    m_language.Clear();
    bool cancel = false;
    if (OnStarting)
        OnStarting(*this, cancel);
    // A cancelled start still returns true but leaves the state as it was, so callers check
    // IsPlaying.
    if (cancel)
        return true;
    m_action.reset();
    m_state = EQpDemoState::Playing;
    m_pauseCount = 0;
    // A negative first line starts at 0.
    m_line = std::max(0, firstLine);
    // The remembered pointer position starts where the driver reports it.
    m_position = m_driver->Position();
    InstallHooks();
    ArmTimer();
    return true;
}

void TQpDemoPlayback::ArmTimer()
{
    // Inside a tick the tick itself re-arms the timer when it returns.
    if (!m_inTick && !m_timer.isActive())
        m_timer.start();
}

void TQpDemoPlayback::TimerTick()
{
    // While a long operation pumps events (a separation, a render) the script waits for it, as a
    // user would.
    if (QpApplication && QpApplication->Busy()) {
        // Tried again after another 10 ms.
        m_timer.start();
        return;
    }
    const bool more = Tick();
    // Re-armed only while the run goes on; after Idle or Stopped the timer stays off until the
    // next Start.
    if (more || IsPlaying())
        m_timer.start();
}

bool TQpDemoPlayback::Tick()
{
    // A modal dialog or a progress pump inside a tick runs the event loop; no tick may start there.
    if (m_inTick)
        return true;
    m_inTick = true;
    // One step per tick: a new action when none is running, then one Step of it.
    if (m_state == EQpDemoState::Playing) {
        if (!m_action)
            NextAction();
        if (m_action) {
            m_action->Step();
            if (m_action && m_action->IsDone())
                m_action.reset();
        }
        // m_line moves on only when no action is left, so an action spanning many ticks keeps its
        // line for error reports.
        if (!m_action)
            ++m_line;
    }
    // A stop confirmed in this tick, or by Interrupt between ticks, is cleaned up here.
    if (m_state == EQpDemoState::Stopped)
        EndStopped();
    m_inTick = false;
    return IsPlaying();
}

void TQpDemoPlayback::NextAction()
{
    const QStringList& lines = m_script.Commands();
    QString line;
    if (!m_language.IsEmpty()) {
        line = m_language.Pop();
        m_line = m_language.ContinuationIndex();
    } else if (m_line >= lines.size()) {
        // The state is Idle and the hooks are off before OnFinished runs, so the handler sees a
        // finished player.
        m_state = EQpDemoState::Idle;
        RemoveHooks();
        if (OnFinished)
            OnFinished(*this);
        return;
    } else if (m_language.Expand(lines, m_line)) {
        m_line = std::max(m_line, m_language.ContinuationIndex());
        if (!m_language.ErrorText().isEmpty()) {
            ReportError(m_language.ErrorText());
            return;
        }
        // A directive without lines goes on after itself (after its block).
        if (m_language.IsEmpty())
            return;
        line = m_language.Pop();
    } else {
        line = lines[m_line];
    }
    QString error;
    // A bad line goes to ReportError, which may ask the user and stop the run.
    m_action = CreateDemoAction(this, line, &error);
    if (!error.isEmpty())
        ReportError(error);
}

void TQpDemoPlayback::EndStopped()
{
    m_action.reset();
    HideBalloon();
    RemoveHooks();
}

// Pauses nest: each call counts, but only one from Playing suspends the action and calls OnPause.
// Minimising a window and then leaving the program makes a count of 2, and both must be undone.
void TQpDemoPlayback::Pause()
{
    if (m_state == EQpDemoState::Playing) {
        if (m_action)
            m_action->Suspend();
        m_state = EQpDemoState::Paused;
        if (OnPause)
            OnPause(*this);
    }
    ++m_pauseCount;
}

void TQpDemoPlayback::Resume()
{
    // A resume without a pause (the program activated before any deactivation) is no debt.
    m_pauseCount = std::max(0, m_pauseCount - 1);
    if (m_pauseCount > 0 || m_state != EQpDemoState::Paused)
        return;
    // OnResume runs before the action resumes and the state goes back to Playing.
    if (OnResume)
        OnResume(*this);
    if (m_action)
        m_action->Resume();
    m_state = EQpDemoState::Playing;
}

void TQpDemoPlayback::ReleaseHeldButton()
{
    if (!m_leftHeld)
        return;
    // Released at the last set position, so an aborted drag ends where the pointer was put.
    m_driver->MoveTo(m_position);
    SendButton(TQpDemoButton::LeftUp);
}

void TQpDemoPlayback::Interrupt(const std::function<void(bool& stop)>& ask)
{
    if (!IsPlaying())
        return;
    // Paused while asking, so the action stands still while the question runs the event loop.
    Pause();
    bool stop = true;
    ask(stop);
    // A refused stop, or a run that ended while asking, resumes and pays back this pause.
    if (!stop || !IsPlaying()) {
        Resume();
        return;
    }
    if (m_action)
        m_action->Abort();
    ReleaseHeldButton();
    // Stopped, not Idle: the next tick runs EndStopped to drop the action, the balloon and the
    // hooks.
    m_state = EQpDemoState::Stopped;
    // Zeroed so pauses taken before the stop do not carry into the next run.
    m_pauseCount = 0;
    ArmTimer();
}

void TQpDemoPlayback::RequestStop()
{
    Interrupt([this](bool& stop) {
        if (OnQueryStop)
            OnQueryStop(*this, stop);
    });
}

void TQpDemoPlayback::ReportError(const QString& message)
{
    Interrupt([this, &message](bool& stop) {
        const QStringList& lines = m_script.Commands();
        // Empty when m_line lies outside the script's lines.
        const QString line = m_line >= 0 && m_line < lines.size() ? lines[m_line] : QString();
        if (OnError)
            OnError(*this, message, stop, line);
    });
}

void TQpDemoPlayback::SetSpeed(int value)
{
    // Only the low 16 bits count, and 0 keeps the old speed: 0x10005 gives 5, while 0x10000 gives
    // 0 and changes nothing.
    const int speed = static_cast<int>(static_cast<unsigned>(value) & 0xFFFFu);
    if (speed != 0)
        m_speed = speed;
}

void TQpDemoPlayback::SetPointerPosition(QPoint point)
{
    // Remembered for ReleaseHeldButton.
    m_position = point;
    m_driver->MoveTo(point);
}

void TQpDemoPlayback::SendButton(TQpDemoButton button)
{
    switch (button) {
    case TQpDemoButton::LeftDown:
        // Only the left button is tracked, so a stop can release it.
        m_leftHeld = true;
        m_driver->Press(EQpPointerButton::Left);
        break;
    case TQpDemoButton::LeftUp:
        m_leftHeld = false;
        m_driver->Release(EQpPointerButton::Left);
        break;
    case TQpDemoButton::RightDown:
        m_driver->Press(EQpPointerButton::Right);
        break;
    case TQpDemoButton::RightUp:
        m_driver->Release(EQpPointerButton::Right);
        break;
    }
}

bool TQpDemoPlayback::HandleCommand(TQpDemoScriptUserAction& action)
{
    bool handled = false;
    // Unhandled when nothing listens.
    if (OnCommand)
        OnCommand(*this, action.Word(), handled, action);
    return handled;
}

bool TQpDemoPlayback::ResolvePoint(const TQpDemoScriptParams& params, QPoint& point)
{
    bool found = false;
    if (OnPoint)
        OnPoint(*this, params, found, point);
    return found;
}

void TQpDemoPlayback::ShowBalloon(QPoint point, int placement, const QString& text)
{
    if (!m_balloon)
        m_balloon = std::make_unique<TQpBalloon>(QApplication::activeWindow());
    // While a balloon shows, the event filter drops tooltips and the pointer is hidden.
    m_tooltipsOff = true;
    QToolTip::hideText();
    m_balloon->ShowBalloon(point.x(), point.y(), placement, text);
    m_driver->SetHidden(true);
}

void TQpDemoPlayback::HideBalloon()
{
    if (m_balloon)
        m_balloon->HideBalloon();
    m_tooltipsOff = false;
    m_driver->SetHidden(false);
}

QWidget* TQpDemoPlayback::BalloonWindow() const
{
    QWidget* window = m_balloon ? m_balloon->Window() : nullptr;
    // Null unless the balloon's window is showing.
    return window && window->isVisible() ? window : nullptr;
}

std::optional<QString> TQpDemoPlayback::BalloonText(const TQpDemoScriptBalloonAction& action)
{
    // Without a localizer both languages are 0.
    const int current = Localizer ? Localizer->CurrentLanguage() : 0;
    const int fallback = Localizer ? Localizer->DefaultLanguage() : 0;
    return action.ShownText(m_script, current, fallback, [](int id) { return LocalizedString(id); });
}

bool TQpDemoPlayback::StartRecording(int index)
{
    if (IsPlaying() || IsRecording())
        return false;
    const int count = static_cast<int>(m_script.Commands().size());
    // An out-of-range index appends: with 5 commands, 7 or -1 gives 5.
    m_insertion = index >= 0 && index < count ? index : count;
    // OnRecordStart runs before the state becomes Recording.
    if (OnRecordStart)
        OnRecordStart(*this);
    m_state = EQpDemoState::Recording;
    return true;
}

void TQpDemoPlayback::InsertLine(const QString& text)
{
    QStringList& lines = m_script.Commands();
    // Clamped, since the script may have shrunk after the index was chosen.
    m_insertion = std::clamp(m_insertion, 0, static_cast<int>(lines.size()));
    lines.insert(m_insertion, text);
    if (OnRecordLine)
        OnRecordLine(*this, m_insertion, text);
    // The next line goes after this one, so lines keep the order they were recorded in.
    ++m_insertion;
}

void TQpDemoPlayback::RecordLine(const QString& text)
{
    if (IsRecording())
        InsertLine(text);
}

void TQpDemoPlayback::StopRecording()
{
    if (!IsRecording())
        return;
    // OnRecordStop runs while the state is still Recording; Stopped follows.
    if (OnRecordStop)
        OnRecordStop(*this);
    m_state = EQpDemoState::Stopped;
}

void TQpDemoPlayback::InstallHooks()
{
    // Installed at most once until RemoveHooks.
    if (m_hooked || !QCoreApplication::instance())
        return;
    m_hooked = true;
    // The present state is taken so that only a real change pauses or resumes; a repeat of the
    // same state is ignored below.
    m_appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QCoreApplication::instance()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        if (active == m_appActive)
            return;
        m_appActive = active;
        // Leaving the program pauses; coming back resumes through the pause count.
        if (active)
            Resume();
        else
            Pause();
    });
}

void TQpDemoPlayback::RemoveHooks()
{
    if (!m_hooked)
        return;
    m_hooked = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    if (qGuiApp)
        disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, nullptr);
}

bool TQpDemoPlayback::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto& key = static_cast<QKeyEvent&>(*event);
        // Stop keys are swallowed only while Playing; paused or recording, they pass through.
        if (m_state != EQpDemoState::Playing || !IsStopKey(key))
            break;
        // Accepted, the override keeps a shortcut from firing; the press arrives and stops.
        if (event->type() == QEvent::ShortcutOverride)
            key.accept();
        else if (event->type() == QEvent::KeyPress && !key.isAutoRepeat())
            RequestStop();
        // Every event of a stop key is eaten, releases and repeats included, but only a first
        // press asks to stop.
        return true;
    }
    case QEvent::ToolTip:
        // Tooltips are held back while a balloon shows.
        if (m_tooltipsOff)
            return true;
        break;
    case QEvent::WindowStateChange:
        // Only windows count: minimising one pauses, and restoring it resumes.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
            const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
            const bool is = widget->windowState() & Qt::WindowMinimized;
            if (!was && is)
                Pause();
            else if (was && !is)
                Resume();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
