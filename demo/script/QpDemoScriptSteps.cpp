// How the built-in actions run over time: every position and every duration is computed from the
// player's clock, so a glide lasts as long at any tick rate.

#include "demo/script/QpDemoScriptActions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// An argument that does not convert reports an error, and a zero-length timer is still started, so
// the action has a timer either way.
void TQpDemoScriptPauseAction::Start()
{
    const std::optional<std::int64_t> duration = Milliseconds();
    if (!duration)
        Player()->Error(kDemoInvalidArguments);
    StartTimer(duration.value_or(0));
}

// Elapsed time starts at zero, and the player's current time becomes the reference that Advance
// measures from.
void TQpDemoScriptPauseAction::StartTimer(std::int64_t duration)
{
    m_duration = duration;
    m_elapsed = 0;
    m_reference = Player()->Now();
}

void TQpDemoScriptPauseAction::Advance()
{
    if (IsDone())
        return;
    // Elapsed time grows by the clock difference since the last reference, and the reference then
    // moves to now, so each tick counts only its own interval. For example, a reference of 1000
    // and now = 1040 add 40 to elapsed and move the reference to 1040.
    const std::int64_t now = Player()->Now();
    m_elapsed += now - m_reference;
    m_reference = now;
    // The user cannot carry the pointer away while the demonstration waits.
    Player()->SetPointerPosition(Player()->PointerPosition());
}

// Only the reference moves and elapsed time is kept, so time spent suspended does not count toward
// the wait.
void TQpDemoScriptPauseAction::Resume()
{
    m_reference = Player()->Now();
}

// Hides the balloon only when this action showed it.
TQpDemoScriptBalloonAction::~TQpDemoScriptBalloonAction()
{
    if (m_shown)
        Player()->HideBalloon();
}

// A bad duration or missing balloon text reports an error and finishes on a zero timer. Empty text
// shows nothing and reports no error. The point and text are kept so that Resume can show the same
// balloon again.
void TQpDemoScriptBalloonAction::Start()
{
    const std::optional<std::int64_t> duration = DisplayMilliseconds();
    const std::optional<QString> text = Player()->BalloonText(*this);
    if (!duration || !text) {
        Player()->Error(kDemoInvalidArguments);
        StartTimer(0);
        return;
    }
    m_text = *text;
    m_point = Player()->PointerPosition();
    if (m_text.isEmpty()) {
        StartTimer(0);
        return;
    }
    Player()->ShowBalloon(m_point, Placement(), m_text);
    m_shown = true;
    StartTimer(*duration);
}

// m_shown stays true, so Resume can show the balloon again.
void TQpDemoScriptBalloonAction::Suspend()
{
    if (m_shown)
        Player()->HideBalloon();
}

void TQpDemoScriptBalloonAction::Resume()
{
    TQpDemoScriptPauseAction::Resume();
    if (m_shown && !IsDone())
        Player()->ShowBalloon(m_point, Placement(), m_text);
}

// With no arguments the pointer stays where it is. A screen point is used as given, and a named
// point is resolved by the player. When resolving fails, an error is reported and the current
// position is returned, so the pointer does not move.
QPoint TQpDemoScriptMouseToAction::ResolveTarget()
{
    const QPoint current = Player()->PointerPosition();
    if (Params().Count() == 0)
        return current;
    const TQpDemoPointArgument target = Target();
    if (!target.Named)
        return target.Screen;
    QPoint point;
    if (Player()->ResolvePoint(Params(), point))
        return point;
    Player()->Error(kDemoInvalidArguments);
    return current;
}

void TQpDemoScriptMouseToAction::Start()
{
    m_target = ResolveTarget();
}

// The pointer jumps to the target on every tick without gliding.
void TQpDemoScriptMouseToAction::Advance()
{
    Player()->SetPointerPosition(m_target);
}

// The easing is quadratic: t = 0.25 gives 0.125, and t = 0.75 gives 1 − 2·0.0625 = 0.875. The bow
// is sin(π·eased), which is zero at both ends. For a glide from (0,0) to (300,400) with divisor
// 10, at eased = 0.5 the bow is 1·(300/10)/500 = 0.06. That gives offsets of 24 and 18, so the
// point is (174, 218). Purely horizontal or vertical glides, and divisor 0, get no bow.
QPoint TQpDemoScriptMouseMoveAction::GlidePoint(QPoint from, QPoint to, double t, int bowDivisor)
{
    const double dx = double(to.x()) - from.x();
    const double dy = double(to.y()) - from.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    const double eased = t < 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
    double ox = 0.0;
    double oy = 0.0;
    // The bow follows the swapped vector (dy, dx): a glide along a diagonal of equal signs stays on it.
    if (bowDivisor != 0 && dx != 0.0 && dy != 0.0) {
        const double shorter = std::min(std::abs(dx), std::abs(dy));
        const double bow = std::sin(std::numbers::pi * eased) * (shorter / bowDivisor) / length;
        ox = bow * dy;
        oy = bow * dx;
    }
    // Offsets stay within the glide's own extent, so they fit in an int.
    return {from.x() + static_cast<int>(std::nearbyint(dx * eased + ox)),
            from.y() + static_cast<int>(std::nearbyint(dy * eased + oy))};
}

// The duration is 20 per pixel at speed 1, divided by the speed, and speeds below 1 count as 1.
// For example, 500 pixels at speed 4 give 500·20/4 = 2500.
std::int64_t TQpDemoScriptMouseMoveAction::GlideDuration(QPoint from, QPoint to, int speed)
{
    const double dx = double(to.x()) - from.x();
    const double dy = double(to.y()) - from.y();
    return static_cast<std::int64_t>(
        std::nearbyint(std::sqrt(dx * dx + dy * dy) * 20.0 / std::max(1, speed)));
}

void TQpDemoScriptMouseMoveAction::Start()
{
    m_start = Player()->PointerPosition();
    m_target = ResolveTarget();
    // When the glide has no distance, Advance only places the pointer on the target.
    m_done = m_start == m_target;
    m_duration = GlideDuration(m_start, m_target, Player()->Speed());
    m_elapsed = 0;
    m_reference = Player()->Now();
}

void TQpDemoScriptMouseMoveAction::Advance()
{
    QPoint position = m_target;
    const std::int64_t now = Player()->Now();
    const std::int64_t delta = now - m_reference;
    if (!m_done) {
        // A zero duration gives t = 1. Once t reaches 1, the pointer is placed exactly on the
        // target, so rounding cannot leave it short.
        const double t = m_duration > 0 ? double(m_elapsed + delta) / double(m_duration) : 1.0;
        if (t >= 1.0)
            m_done = true;
        else
            position = GlidePoint(m_start, m_target, t, BowDivisor());
    }
    m_elapsed += delta;
    m_reference += delta;
    Player()->SetPointerPosition(position);
}

void TQpDemoScriptMouseMoveAction::Resume()
{
    m_reference = Player()->Now();
}

// Sets the speed only when the argument yields one. Only a numeric argument that yields none is an
// error, so a string or a missing argument is silently ignored.
void TQpDemoScriptMouseSpeedAction::Start()
{
    if (const std::optional<int> speed = Speed())
        Player()->SetSpeed(*speed);
    else if (Params().IsNumeric(0))
        Player()->Error(kDemoInvalidArguments);
}

void TQpDemoScriptButtonAction::Start()
{
    Player()->SendButton(m_button);
}
