/*
 * Drives the real X pointer through XTest, converting Qt logical positions to the server's device
 * pixels and back. Each move and each button event is followed by XSync, so anything that asks the
 * server next sees its effect. Buttons are turned into physical ones at each send through the
 * pointer mapping current at that moment. The driver records which buttons it holds, so it
 * releases only those, and it releases them before closing the display connection it owns. Without
 * XTest support built in, the factory returns null.
 */
#include "platform/QpPointerDriver.h"

#include <QGuiApplication>
#include <QScreen>

#if VELMORA_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <array>
#include <cmath>
#endif

#if VELMORA_HAVE_XTEST
namespace {

// Qt keeps each screen's origin in device pixels and scales only within the screen.
QPoint ToDevice(QPoint logical)
{
    // A point outside every screen uses the primary screen; with no screen at all the point is
    // returned unchanged.
    const QScreen* screen = QGuiApplication::screenAt(logical);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return logical;
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    // At ratio 2 on a screen whose origin is (1920, 0), logical (2020, 50) gives offset (200,
    // 100), which becomes device (2120, 100).
    const QPointF offset = QPointF(logical - origin) * ratio;
    return origin +
           QPoint(static_cast<int>(std::nearbyint(offset.x())), static_cast<int>(std::nearbyint(offset.y())));
}

QPoint ToLogical(QPoint device)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QPoint origin = screen->geometry().topLeft();
        const qreal ratio = screen->devicePixelRatio();
        // The screen's device extent starts at the same origin but spans size times ratio; a point
        // outside every screen comes back unchanged.
        const QRect native(origin, screen->geometry().size() * ratio);
        if (native.contains(device)) {
            const QPointF offset = QPointF(device - origin) / ratio;
            return origin + QPoint(static_cast<int>(std::nearbyint(offset.x())),
                                   static_cast<int>(std::nearbyint(offset.y())));
        }
    }
    return device;
}

class TQpXTestPointerDriver final : public IQpPointerDriver
{
public:
    explicit TQpXTestPointerDriver(Display* display) : m_display(display) {}
    ~TQpXTestPointerDriver() override
    {
        // Never leave a button held for the user.
        for (const auto button : {EQpPointerButton::Left, EQpPointerButton::Right})
            Release(button);
        XCloseDisplay(m_display);
    }
    TQpXTestPointerDriver(const TQpXTestPointerDriver&) = delete;
    TQpXTestPointerDriver& operator=(const TQpXTestPointerDriver&) = delete;

    void MoveTo(QPoint global) override
    {
        const QPoint device = ToDevice(global);
        XTestFakeMotionEvent(m_display, -1, device.x(), device.y(), CurrentTime);
        // Synced: whatever asks the server next, from any connection, sees the pointer here.
        XSync(m_display, False);
    }
    QPoint Position() const override
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned mask = 0;
        // XQueryPointer returns false when the pointer is on another screen of this display, and
        // (0, 0) is returned then.
        if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &windowX,
                           &windowY, &mask))
            return {};
        return ToLogical(QPoint(rootX, rootY));
    }
    void Press(EQpPointerButton button) override { Send(button, true); }
    void Release(EQpPointerButton button) override
    {
        // A button this driver never pressed, or has already released, is left alone, so the
        // destructor sends nothing for a button the user holds.
        if (m_held[Index(button)])
            Send(button, false);
    }
    void SetHidden(bool hidden) override { m_hiding.Set(hidden); }
    bool Hidden() const override { return m_hiding.Hidden(); }

private:
    static std::size_t Index(EQpPointerButton button) { return button == EQpPointerButton::Left ? 0 : 1; }

    void Send(EQpPointerButton button, bool down)
    {
        // Read at every click: the user may change the mapping while a script plays.
        std::array<unsigned char, 256> map{};
        // count is the number of mapping entries the server filled. It is clamped at zero, and an
        // empty map makes the logical number go out unchanged.
        const int count = XGetPointerMapping(m_display, map.data(), static_cast<int>(map.size()));
        const unsigned physical = PhysicalPointerButton(
            button, std::span<const unsigned char>(map.data(), static_cast<std::size_t>(std::max(count, 0))));
        XTestFakeButtonEvent(m_display, physical, down ? True : False, CurrentTime);
        XSync(m_display, False);
        m_held[Index(button)] = down;
    }

    Display* m_display;
    std::array<bool, 2> m_held{};
    TQpPointerHiding m_hiding;
};

} // namespace
#endif

std::unique_ptr<IQpPointerDriver> CreateXTestPointerDriver()
{
#if VELMORA_HAVE_XTEST
    // The real pointer reaches our windows only when they are shown on X11.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // Null opens the display named by DISPLAY; the driver takes this connection and closes it in
    // its destructor.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<TQpXTestPointerDriver>(display);
#else
    return nullptr;
#endif
}
