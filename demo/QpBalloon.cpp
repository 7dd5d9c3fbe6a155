/*
 * ShowBalloon creates the window on first use and measures the wrapped text in the window's font.
 * It then lays it out with BalloonGeometry for the screen holding the point and applies that
 * geometry and mask before showing. TQpBalloonWindow only paints: the mask's inner border in the
 * tooltip text colour, then the text in TextRect. Its flags keep it from taking focus or input.
 */
#include "demo/QpBalloon.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

class TQpBalloonWindow : public QWidget
{
public:
    TQpBalloonWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setBackgroundRole(QPalette::ToolTipBase);
        setForegroundRole(QPalette::ToolTipText);
        setAutoFillBackground(true);
    }

    QString Text;
    QRect TextRect;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor ink = palette().color(QPalette::ToolTipText);
        // Clipped to the mask's inner border, this fill draws only the outline, and the inside
        // keeps the tooltip base colour from autoFillBackground.
        painter.setClipRegion(InnerBorder(mask()));
        painter.fillRect(rect(), ink);
        painter.setClipping(false);
        painter.setPen(ink);
        // No mnemonic flag: an ampersand in a message is shown as it stands.
        painter.drawText(TextRect, Qt::TextWordWrap, Text);
    }
};

TQpBalloon::TQpBalloon(QWidget* owner) : m_owner(owner) {}

TQpBalloon::~TQpBalloon() = default;

QWidget* TQpBalloon::Window() const
{
    return m_window.get();
}

void TQpBalloon::ShowBalloon(int x, int y, int placement, const QString& text)
{
    if (!m_window)
        m_window = std::make_unique<TQpBalloonWindow>();
    m_window->hide();
    const QPoint point(x, y);
    const QSize textSize =
        QFontMetrics(m_window->font())
            .boundingRect(QRect(0, 0, kBalloonTextWidth, kBalloonMaxTextHeight), Qt::TextWordWrap, text)
            .size();
    // The primary screen is used when no screen holds the point. With neither, an empty rectangle
    // gives placement 1 unless one was chosen.
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_geometry = BalloonGeometry(point, textSize, placement, screen ? screen->geometry() : QRect());
    m_window->Text = text;
    m_window->TextRect = m_geometry.TextRect;
    m_window->setGeometry(m_geometry.Window);
    m_window->setMask(BalloonRegion(m_geometry));
    // The owner is a transient parent, not a Qt parent, so the balloon's lifetime stays its own.
    m_window->winId();
    if (m_owner && m_owner->window()->windowHandle() && m_window->windowHandle())
        m_window->windowHandle()->setTransientParent(m_owner->window()->windowHandle());
    m_window->show();
    m_window->update();
}

void TQpBalloon::HideBalloon()
{
    if (m_window)
        m_window->hide();
}
