/*
 * Tests three things about the pointer driver. First, logical buttons are turned into physical
 * numbers through a button map. Second, the synthetic driver's moves, presses and releases reach
 * the widget under the point as Qt mouse events. Third, hiding pushes one blank override cursor
 * and showing takes off only that one. A recording widget turns each mouse event into a line of
 * text, so a whole sequence of events can be compared at once.
 */
#include "demo/QpSyntheticPointerDriver.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>
#include <array>
#include <gtest/gtest.h>

namespace {

// Creates a QApplication only when none exists. The returned pointer then owns it and is empty
// otherwise, so each test keeps it alive for its own length. argc and argv are static because
// QApplication keeps references to them after construction.
std::unique_ptr<QApplication> EnsureApplication()
{
    static int argc = 1;
    static char name[] = "demo_tests";
    static char* argv[] = {name, nullptr};
    return QApplication::instance() ? nullptr : std::make_unique<QApplication>(argc, argv);
}

// Notes every button event with the button and where it landed.
class TRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    // One entry per event, such as "press left 5,5": the kind, the button, then the position local
    // to this widget.
    QStringList Events;

protected:
    void mousePressEvent(QMouseEvent* event) override { Note("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Note("release", event); }
    void mouseMoveEvent(QMouseEvent* event) override { Note("move", event); }

private:
    void Note(const char* what, QMouseEvent* event)
    {
        // For move events Qt reports no button, even while one is held, so moves always come out
        // as "none".
        const char* button = event->button() == Qt::LeftButton    ? "left"
                             : event->button() == Qt::RightButton ? "right"
                                                                  : "none";
        Events.append(QStringLiteral("%1 %2 %3,%4")
                          .arg(QLatin1String(what), QLatin1String(button))
                          .arg(event->position().x())
                          .arg(event->position().y()));
    }
};

} // namespace

TEST(PointerDriver, SwappedMappingSendsThePhysicalButtonOfTheLogicalOne)
{
    // The left-handed map exchanges entries 1 and 3, so each logical button is sent as the other
    // physical one, while the middle button stays put.
    const std::array<unsigned char, 5> rightHanded{1, 2, 3, 4, 5};
    const std::array<unsigned char, 5> leftHanded{3, 2, 1, 4, 5};
    EXPECT_EQ(PhysicalPointerButton(EQpPointerButton::Left, rightHanded), 1u);
    EXPECT_EQ(PhysicalPointerButton(EQpPointerButton::Right, rightHanded), 3u);
    EXPECT_EQ(PhysicalPointerButton(EQpPointerButton::Left, leftHanded), 3u);
    EXPECT_EQ(PhysicalPointerButton(EQpPointerButton::Right, leftHanded), 1u);
    // A mapping that names neither falls back to the logical number.
    EXPECT_EQ(PhysicalPointerButton(EQpPointerButton::Right, std::span<const unsigned char>()), 3u);
}

TEST(PointerDriver, SyntheticClickReachesTheWidgetUnderThePoint)
{
    const auto application = EnsureApplication();
    TRecorder window;
    // The window is placed at (100, 50) and the target at (20, 30) inside it. So global (125, 85)
    // is target-local (125 - 100 - 20, 85 - 50 - 30) = (5, 5).
    window.setGeometry(100, 50, 200, 100);
    auto* target = new TRecorder(&window);
    target->setGeometry(20, 30, 60, 40);
    window.show();

    // Offscreen there is no X server, so the factory gives the synthetic pointer.
    const auto driver = CreatePointerDriver();
    ASSERT_TRUE(dynamic_cast<TQpSyntheticPointerDriver*>(driver.get()));
    driver->MoveTo(QPoint(100 + 25, 50 + 35));
    EXPECT_EQ(driver->Position(), QPoint(125, 85));
    driver->Press(EQpPointerButton::Left);
    // Held: the move goes to the pressed widget even outside it.
    driver->MoveTo(QPoint(100 + 150, 50 + 35));
    driver->Release(EQpPointerButton::Left);
    // Global (130, 90) is target-local (10, 10), where the right click lands.
    driver->MoveTo(QPoint(100 + 30, 50 + 40));
    driver->Press(EQpPointerButton::Right);
    driver->Release(EQpPointerButton::Right);
    // Releasing what is not held sends nothing.
    driver->Release(EQpPointerButton::Right);
    QCoreApplication::processEvents();

    // The held move reports x = 250 - 100 - 20 = 130, beyond the target's 60-pixel width, yet the
    // target receives it. The window records nothing, because every event went to the target.
    EXPECT_EQ(target->Events, QStringList({"press left 5,5", "move none 130,5", "release left 130,5",
                                           "press right 10,10", "release right 10,10"}));
    EXPECT_TRUE(window.Events.isEmpty());
}

TEST(PointerDriver, HidingTwiceTakesOneOverrideCursorAndShowsOnce)
{
    const auto application = EnsureApplication();
    // Someone else's wait cursor must survive any number of shows.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // Hiding twice pushes only one blank cursor, so a single show pops it and uncovers the
        // wait cursor again. The second show must do nothing, and the final hide leaves the driver
        // hidden when it is destroyed.
        TQpSyntheticPointerDriver driver;
        driver.MoveTo(QPoint(10, 10));
        driver.SetHidden(true);
        driver.SetHidden(true);
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        // Hiding also hides the pointer the synthetic driver draws for itself, and showing makes
        // it visible again.
        ASSERT_TRUE(driver.Sprite());
        EXPECT_FALSE(driver.Sprite()->isVisible());
        driver.SetHidden(false);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_TRUE(driver.Sprite()->isVisible());
        driver.SetHidden(false);
        driver.SetHidden(true);
    }
    // Destroyed while hidden: its own blank cursor goes, the wait cursor stays.
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Pops the test's own wait cursor, so the override stack is empty again for later tests.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}
