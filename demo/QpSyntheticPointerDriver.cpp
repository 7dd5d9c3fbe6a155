#include "demo/QpSyntheticPointerDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QSize kSpriteSize(13, 20);

Qt::MouseButton QtButton(EQpPointerButton button)
{
    // Any button other than Left is sent as the right button.
    return button == EQpPointerButton::Left ? Qt::LeftButton : Qt::RightButton;
}

// An arrow whose tip is the hot spot; it never takes a click itself.
class TQpPointerSprite final : public QWidget
{
public:
    // Tool-tip, frameless and transparent for input, so the arrow neither takes focus nor receives
    // the events the driver posts.
    TQpPointerSprite()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kSpriteSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainterPath arrow;
        arrow.moveTo(0.5, 0.5);
        arrow.lineTo(0.5, 16.5);
        arrow.lineTo(4.5, 12.5);
        arrow.lineTo(7.5, 19.0);
        arrow.lineTo(9.5, 18.0);
        arrow.lineTo(6.5, 11.5);
        arrow.lineTo(12.0, 11.5);
        arrow.closeSubpath();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.0));
        painter.setBrush(Qt::black);
        painter.drawPath(arrow);
    }
};

} // namespace

TQpSyntheticPointerDriver::TQpSyntheticPointerDriver() = default;

TQpSyntheticPointerDriver::~TQpSyntheticPointerDriver()
{
    // Releasing whatever is still held posts the matching release events, so no widget is left
    // with a button down; Release ignores buttons that are already up.
    for (const auto button : {EQpPointerButton::Left, EQpPointerButton::Right})
        Release(button);
}

QWidget* TQpSyntheticPointerDriver::TargetAt(QPoint global) const
{
    // While a button is held every event goes to the pressed widget; the QPointer turns null if
    // that widget is destroyed, and targeting falls back to the point.
    if (m_grabber)
        return m_grabber;
    QWidget* under = QApplication::widgetAt(global);
    // An open popup takes every click, as it does for the real pointer.
    QWidget* popup = QApplication::activePopupWidget();
    // A popup wins unless the point is already over the popup's own window.
    if (popup && (!under || under->window() != popup))
        return popup;
    return under;
}

void TQpSyntheticPointerDriver::Send(QWidget* target, QEvent::Type type, Qt::MouseButton button)
{
    if (!target)
        return;
    // Both positions come from the one global point: local relative to the target, scene relative
    // to its top-level window.
    const QPointF local = target->mapFromGlobal(QPointF(m_position));
    const QPointF scene = target->window()->mapFromGlobal(QPointF(m_position));
    // Posted, not sent: a click that opens a modal dialog must not run its loop inside the caller.
    QCoreApplication::postEvent(target, new QMouseEvent(type, local, scene, QPointF(m_position), button,
                                                        m_buttons, QGuiApplication::keyboardModifiers()));
}

void TQpSyntheticPointerDriver::MoveTo(QPoint global)
{
    m_position = global;
    PlaceSprite();
    QWidget* target = TargetAt(global);
    // Without a held button, moves reach only widgets with mouse tracking, as Qt does for the real
    // pointer.
    if (target && (m_grabber || target->hasMouseTracking()))
        Send(target, QEvent::MouseMove, Qt::NoButton);
}

void TQpSyntheticPointerDriver::Press(EQpPointerButton button)
{
    const Qt::MouseButton pressed = QtButton(button);
    // A second press of a held button is dropped, so the grabber is not replaced in the middle of
    // a drag.
    if (m_buttons & pressed)
        return;
    QWidget* target = TargetAt(m_position);
    m_buttons |= pressed;
    // State is updated before posting, so the press event already lists the pressed button among
    // its buttons.
    m_grabber = target;
    Send(target, QEvent::MouseButtonPress, pressed);
}

void TQpSyntheticPointerDriver::Release(EQpPointerButton button)
{
    const Qt::MouseButton released = QtButton(button);
    if (!(m_buttons & released))
        return;
    m_buttons &= ~released;
    // The button is cleared first, so the release reports only the remaining buttons; the grabber
    // still receives it and is let go only after the last button is up.
    Send(TargetAt(m_position), QEvent::MouseButtonRelease, released);
    if (!m_buttons)
        m_grabber = nullptr;
}

void TQpSyntheticPointerDriver::SetHidden(bool hidden)
{
    m_hiding.Set(hidden);
    PlaceSprite();
}

void TQpSyntheticPointerDriver::PlaceSprite()
{
    // Widgets need a QApplication; under a bare core application the driver keeps working without
    // a drawn arrow.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!m_sprite)
        m_sprite = std::make_unique<TQpPointerSprite>();
    // One pixel off the hot spot, so the widget under the point is never the sprite.
    m_sprite->move(m_position + QPoint(1, 1));
    if (m_hiding.Hidden()) {
        m_sprite->hide();
    } else if (!m_sprite->isVisible()) {
        // Raised only when it first appears, not on every move.
        m_sprite->show();
        m_sprite->raise();
    }
}

std::unique_ptr<IQpPointerDriver> CreatePointerDriver()
{
    if (auto real = CreateXTestPointerDriver())
        return real;
    return std::make_unique<TQpSyntheticPointerDriver>();
}
