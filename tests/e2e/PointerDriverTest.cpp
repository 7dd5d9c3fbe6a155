// The real pointer of a virtual X server moved and clicked by the demonstration's XTest driver.
#if VELMORA_HAVE_XTEST

#include "XvfbSession.h"
#include "platform/QpPointerDriver.h"

#include <array>
#include <gtest/gtest.h>
// Last: its macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

struct TPointerState
{
    QPoint At;
    unsigned Mask = 0;
};

TPointerState QueryPointer(Display* display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                  &mask);
    return {QPoint(rootX, rootY), mask};
}

} // namespace

TEST(PointerDriverX, MovesAndClicksTheRealPointerWithALeftHandedMapping)
{
    XvfbSession& x = XvfbSession::Instance();
    if (!x.Ok())
        GTEST_SKIP() << "no virtual X server";
    Display* display = XOpenDisplay(x.Display().toLocal8Bit().constData());
    ASSERT_TRUE(display);
    const auto driver = CreateXTestPointerDriver();
    ASSERT_TRUE(driver);

    driver->MoveTo(QPoint(123, 45));
    EXPECT_EQ(QueryPointer(display).At, QPoint(123, 45));
    EXPECT_EQ(driver->Position(), QPoint(123, 45));

    // Swapped buttons: the logical left click must still arrive as button 1.
    std::array<unsigned char, 3> swapped{3, 2, 1};
    ASSERT_EQ(XSetPointerMapping(display, swapped.data(), 3), MappingSuccess);
    XSync(display, False);
    driver->Press(EQpPointerButton::Left);
    EXPECT_EQ(QueryPointer(display).Mask & (Button1Mask | Button3Mask), unsigned(Button1Mask));
    driver->Release(EQpPointerButton::Left);
    driver->Press(EQpPointerButton::Right);
    EXPECT_EQ(QueryPointer(display).Mask & (Button1Mask | Button3Mask), unsigned(Button3Mask));
    driver->Release(EQpPointerButton::Right);
    EXPECT_EQ(QueryPointer(display).Mask & (Button1Mask | Button3Mask), 0u);

    std::array<unsigned char, 3> straight{1, 2, 3};
    XSetPointerMapping(display, straight.data(), 3);
    XCloseDisplay(display);
}

#endif
