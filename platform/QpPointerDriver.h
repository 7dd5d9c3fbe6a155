#pragma once
// The pointer a demonstration moves and clicks, behind one small interface: the real X pointer through
// XTest, or synthesised Qt events where there is no X server. Positions are Qt logical pixels in global
// screen coordinates; only a back end that talks to the window system converts them.

#include <QPoint>
#include <memory>
#include <span>

enum class EQpPointerButton
{
    Left,
    Right
};

class IQpPointerDriver
{
public:
    virtual ~IQpPointerDriver() = default;
    virtual void MoveTo(QPoint global) = 0;
    virtual QPoint Position() const = 0;
    // Logical buttons: a left-handed user's swapped mapping still gives the logical left click.
    virtual void Press(EQpPointerButton button) = 0;
    virtual void Release(EQpPointerButton button) = 0;
    // Idempotent: hiding twice and showing once shows the pointer again.
    virtual void SetHidden(bool hidden) = 0;
    virtual bool Hidden() const = 0;
};

// The physical X button to send for a logical one under `map`, where map[physical - 1] is the logical
// button a physical one gives (as XGetPointerMapping reports it). Without a physical button mapped to
// it, the logical number itself.
unsigned PhysicalPointerButton(EQpPointerButton button, std::span<const unsigned char> map);

// Hides the pointer with one blank override cursor while hidden by us, never counted, so a wait cursor
// someone else set is never popped.
class TQpPointerHiding
{
public:
    TQpPointerHiding() = default;
    ~TQpPointerHiding() { Set(false); }
    TQpPointerHiding(const TQpPointerHiding&) = delete;
    TQpPointerHiding& operator=(const TQpPointerHiding&) = delete;

    void Set(bool hidden);
    bool Hidden() const { return m_hiddenByUs; }

private:
    bool m_hiddenByUs = false;
};

// The real pointer of the X server named by DISPLAY, driven through XTest; null when there is no X
// server, no XTest extension, or the program does not show its windows on X11.
std::unique_ptr<IQpPointerDriver> CreateXTestPointerDriver();
