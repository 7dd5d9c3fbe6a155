#pragma once
// The speech balloon a demonstration's Message shows: a frameless tooltip-coloured window shaped as a
// rounded box with a tail whose tip touches the pointer. It never takes the focus nor the clicks, and
// hiding it keeps the window, so showing it again puts the same window at the same place.

#include "demo/BalloonGeometry.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class TQpBalloonWindow;

class TQpBalloon
{
public:
    // `owner` (usually the main window) keeps the balloon above it; it may be null.
    explicit TQpBalloon(QWidget* owner = nullptr);
    ~TQpBalloon();
    TQpBalloon(const TQpBalloon&) = delete;
    TQpBalloon& operator=(const TQpBalloon&) = delete;

    // Shows `text` with the tail's tip at screen point (x, y); placement 1 to 4 chooses the tail's
    // corner, any other value chooses it from where the point lies on its screen.
    void ShowBalloon(int x, int y, int placement, const QString& text);
    void HideBalloon();

    // The window while one was shown, else null.
    QWidget* Window() const;
    const TQpBalloonGeometry& Geometry() const { return m_geometry; }

private:
    QPointer<QWidget> m_owner;
    std::unique_ptr<TQpBalloonWindow> m_window;
    TQpBalloonGeometry m_geometry;
};
