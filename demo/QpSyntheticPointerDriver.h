#pragma once
// A pointer made of Qt events: presses, moves and releases sent to the widget under the point (or the
// open popup), with a drawn arrow standing in for the pointer. Needs no window system, so playback
// runs offscreen; the driver the player gets comes from CreatePointerDriver.

#include "platform/QpPointerDriver.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

class TQpSyntheticPointerDriver final : public IQpPointerDriver
{
public:
    TQpSyntheticPointerDriver();
    ~TQpSyntheticPointerDriver() override;
    TQpSyntheticPointerDriver(const TQpSyntheticPointerDriver&) = delete;
    TQpSyntheticPointerDriver& operator=(const TQpSyntheticPointerDriver&) = delete;

    void MoveTo(QPoint global) override;
    QPoint Position() const override { return m_position; }
    void Press(EQpPointerButton button) override;
    void Release(EQpPointerButton button) override;
    void SetHidden(bool hidden) override;
    bool Hidden() const override { return m_hiding.Hidden(); }

    // The drawn pointer, for tests; null until the first move.
    const QWidget* Sprite() const { return m_sprite.get(); }

private:
    QWidget* TargetAt(QPoint global) const;
    void Send(QWidget* target, QEvent::Type type, Qt::MouseButton button);
    void PlaceSprite();

    QPoint m_position;
    Qt::MouseButtons m_buttons;
    // Like a real press, the widget pressed on gets every event until the last button is released.
    QPointer<QWidget> m_grabber;
    std::unique_ptr<QWidget> m_sprite;
    TQpPointerHiding m_hiding;
};

// The real pointer through XTest when the program shows its windows on an X server, else the
// synthetic one.
std::unique_ptr<IQpPointerDriver> CreatePointerDriver();
