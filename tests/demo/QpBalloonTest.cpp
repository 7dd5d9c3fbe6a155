/*
 * Tests the balloon window that points at a screen position. It checks placement and tail near the
 * lower-right corner of the screen, wrapping of long text at the width limit, reuse of the same
 * window when shown again, and that showing it never takes the focus. Each test shows a balloon,
 * then compares the real window against the geometry the balloon reports through Geometry().
 */
#include "demo/QpBalloon.h"

#include "../support/QtApplication.h"

#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class QpBalloonTest : public testing::Test
{
protected:
    void SetUp() override { TestApplication(); }
    QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }
};

TEST_F(QpBalloonTest, LowerRightPointGetsTheTailAtTheBottomRight)
{
    TQpBalloon balloon;
    // With only 50 pixels to the right and 40 below, the test expects the window's bottom edge on
    // the point's row and its tip mapped exactly onto the point.
    const QPoint point = Screen().bottomRight() - QPoint(50, 40);
    balloon.ShowBalloon(point.x(), point.y(), 0, QStringLiteral("Fish & chips"));
    const TQpBalloonGeometry& g = balloon.Geometry();
    QWidget* window = balloon.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(g.Placement, 4);
    EXPECT_EQ(window->geometry(), g.Window);
    EXPECT_EQ(window->geometry().bottom(), point.y());
    EXPECT_EQ(window->mapToGlobal(g.Tip), point);
    // The window is shaped by BalloonRegion, so its bottom-left pixel is cut away rather than
    // drawn.
    EXPECT_EQ(window->mask(), BalloonRegion(g));
    EXPECT_FALSE(window->mask().contains(QPoint(0, window->height() - 1)));
    // The ampersand is measured as it stands, not taken for a mnemonic.
    const QFontMetrics metrics(window->font());
    const QRect limit(0, 0, kBalloonTextWidth, kBalloonMaxTextHeight);
    // TextShowMnemonic takes "&" as a marker and does not measure it, so a text rectangle wider
    // than that measure shows the balloon kept the ampersand.
    EXPECT_GT(g.TextRect.width(),
              metrics.boundingRect(limit, Qt::TextShowMnemonic, QStringLiteral("Fish & chips")).width());

    const QImage image = window->grab().toImage();
    const QPalette palette = QToolTip::palette();
    // The top edge at the centre is drawn in the tooltip text colour as a border; two pixels below
    // it is the tooltip fill.
    EXPECT_EQ(image.pixelColor(g.Body.center().x(), g.Body.top()), palette.color(QPalette::ToolTipText));
    EXPECT_EQ(image.pixelColor(g.Body.center().x(), g.Body.top() + 2), palette.color(QPalette::ToolTipBase));
}

TEST_F(QpBalloonTest, LongTextWrapsAtTheWidthLimit)
{
    TQpBalloon balloon;
    // 300 characters cannot fit on one line. The wrapped block must use more than half of the
    // width limit and at least three lines.
    const QString text = QStringLiteral("word ").repeated(60);
    balloon.ShowBalloon(20, 20, 1, text);
    const TQpBalloonGeometry& g = balloon.Geometry();
    const QFontMetrics metrics(balloon.Window()->font());
    EXPECT_LE(g.TextRect.width(), kBalloonTextWidth);
    EXPECT_GT(g.TextRect.width(), kBalloonTextWidth / 2);
    EXPECT_GE(g.TextRect.height(), 3 * metrics.height());
    // The window is the text rectangle plus fixed margins: 16 pixels across and 32 down.
    EXPECT_EQ(balloon.Window()->size(), QSize(g.TextRect.width() + 16, g.TextRect.height() + 32));
}

TEST_F(QpBalloonTest, ShowingAgainGivesTheSameWindowAtTheSamePlace)
{
    TQpBalloon balloon;
    balloon.ShowBalloon(100, 100, 0, QStringLiteral("Paused"));
    QWidget* first = balloon.Window();
    const QRect geometry = first->geometry();
    const QRegion mask = first->mask();
    // Hiding keeps the window, so the second show returns the same widget with an unchanged
    // geometry and mask.
    balloon.HideBalloon();
    EXPECT_FALSE(first->isVisible());
    balloon.ShowBalloon(100, 100, 0, QStringLiteral("Paused"));
    EXPECT_EQ(balloon.Window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry(), geometry);
    EXPECT_EQ(first->mask(), mask);
}

TEST_F(QpBalloonTest, NeverTakesTheFocus)
{
    QWidget main;
    main.setGeometry(10, 10, 200, 150);
    main.show();
    main.activateWindow();
    QApplication::processEvents();
    QWidget* const before = QApplication::activeWindow();

    TQpBalloon balloon(&main);
    balloon.ShowBalloon(50, 50, 0, QStringLiteral("Look here"));
    QApplication::processEvents();
    QWidget* window = balloon.Window();
    EXPECT_NE(QApplication::activeWindow(), window);
    EXPECT_EQ(QApplication::activeWindow(), before);
    EXPECT_FALSE(window->hasFocus());
    // Three settings together keep the focus away: showing without activating, refusing focus, and
    // the tooltip window type.
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(window->windowType(), Qt::ToolTip);
}

} // namespace
