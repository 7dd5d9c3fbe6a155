/*
 * Shows one graphics document in a scrolling widget and routes input to the tools' controls.
 * TQpGraphicDocumentView is the image layer: it paints the document's crop rectangle through the
 * view's map mode, using a power-of-two reduced copy when the zoom shrinks the image by two or
 * more. TQpGraphicsView owns that layer and the tool controls as view objects and observes the
 * document. Zooming keeps either the centre or the pointed-at image point in place, and an initial
 * fit is repeated on resizes until the user acts. Mouse, wheel and key events pass through
 * Dispatch to the controls, last added first, stopping at the first that consumes them. Along the
 * way the view records mouse actions for a demo recorder and reports the pointer's image position
 * and colour. Cursor numbers map to Qt shapes or to images installed in a shared table.
 */
#include "documents/QpGraphicsView.h"

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsToolControl.h"
#include "framework/MainForm.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::map<int, QCursor>& CursorTable()
{
    // A function-local static, built on first use; only InstallApplicationCursor fills it.
    static std::map<int, QCursor> table;
    return table;
}

// The hot spots of the cursor images, "name x y" per line.
bool HotSpot(const QString& name, int& x, int& y)
{
    // The file is read again for each lookup; the first line whose name matches wins, and x and y
    // stay untouched when none does.
    QFile file(QStringLiteral(":/icons/cursors/hotspots.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        // simplified collapses runs of spaces, so "name  3   4" still splits into exactly three
        // parts.
        const QStringList parts = QString::fromUtf8(file.readLine()).simplified().split(QLatin1Char(' '));
        if (parts.size() == 3 && parts[0] == name) {
            x = parts[1].toInt();
            y = parts[2].toInt();
            return true;
        }
    }
    return false;
}

// The reduction of the image at a zoom: the largest power of two not above
// source / target, at most 16; below a factor of 2 the image itself paints fast
// enough.
int ReductionOf(const TQpMapMode& mapMode)
{
    // Only the horizontal extents are used, and both are held at 1 or more so the loop has a ratio
    // to test.
    const int target = std::max(1, mapMode.TargetExtent().X);
    const int source = std::max(1, mapMode.SourceExtent().X);
    int factor = 1;
    // The product is widened to avoid overflow. E.g. target 1 and source 5 (20%): 2 <= 5 gives
    // factor 2, 4 <= 5 gives 4, 8 > 5 stops, so the result is 4.
    while (factor < 16 && static_cast<long long>(factor) * 2 * target <= source)
        factor *= 2;
    return factor;
}

} // namespace

QCursor ApplicationCursor(int index)
{
    // The negative numbers are fixed Qt shapes; everything else, 0 and the hand included, comes
    // from the table.
    switch (index) {
    case kCursorNone:
        return QCursor(Qt::BlankCursor);
    case kCursorCross:
        return QCursor(Qt::CrossCursor);
    case kCursorSizeAll:
        return QCursor(Qt::SizeAllCursor);
    case kCursorSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case kCursorSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case kCursorSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case kCursorSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case kCursorWait:
        return QCursor(Qt::WaitCursor);
    default:
        break;
    }
    const auto found = CursorTable().find(index);
    // A number never installed, the default 0 among them, falls back to the arrow.
    return found != CursorTable().end() ? found->second : QCursor(Qt::ArrowCursor);
}

void InstallApplicationCursor(int index, const QString& resourceName)
{
    const QPixmap image(QStringLiteral(":/icons/cursors/%1.png").arg(resourceName));
    // A missing image leaves the table unchanged, except that the hand number falls back to Qt's
    // open hand.
    if (image.isNull()) {
        if (index == kCursorHand)
            CursorTable()[index] = QCursor(Qt::OpenHandCursor);
        return;
    }
    int x = -1;
    int y = -1;
    // When no hot spot is listed, x and y stay -1, which QCursor takes as the image's centre.
    HotSpot(resourceName, x, y);
    CursorTable()[index] = QCursor(image, x, y);
}

TQpGraphicDocumentView::TQpGraphicDocumentView(TQpGraphicsDocument& document)
    : TQpViewObject(kVisible | kPaintsContent | kGenericPaint), m_document(document)
{
    // The layer's bounds are in image pixels, the same as the document's size.
    SetBounds({0, 0, document.Width(), document.Height()});
}

TQpRect TQpGraphicDocumentView::ContentBounds(const TQpMapMode& mapMode) const
{
    return mapMode.SourceToTarget(TQpRect{0, 0, m_document.Width(), m_document.Height()});
}

int TQpGraphicDocumentView::ReductionFor(const TQpMapMode& mapMode) const
{
    return ReductionOf(mapMode);
}

void TQpGraphicDocumentView::GeometryChanged()
{
    // The reduced copy and its pending tiles belong to the old size, so they are dropped along
    // with resetting the factor.
    SetBounds({0, 0, m_document.Width(), m_document.Height()});
    m_reduced = QImage();
    m_factor = 0;
    m_pendingTiles.clear();
    m_anyPending = false;
}

void TQpGraphicDocumentView::PaintContent(TQpViewCanvas& canvas)
{
    // Nothing is painted without a painter or for an empty document.
    if (!canvas.Painter || m_document.Width() < 1 || m_document.Height() < 1)
        return;
    const TQpRect crop = m_document.CropRect();
    const TQpRect dest = canvas.MapMode.SourceToTarget(crop);
    if (dest.IsEmpty())
        return;
    const TQpRect clipBox = ToQpRect(canvas.Clip().boundingRect());
    const int factor = ReductionOf(canvas.MapMode);
    // The reduced copy is used only when the zoom shrinks by at least 2 and the copy can be
    // prepared; otherwise the full image paints itself clipped to the crop.
    if (factor > 1 && EnsureReduced(factor)) {
        // The reduced copy's cells are factor x factor image pixels; the crop is
        // taken on whole cells.
        const TQpRect visible = IntersectRect(dest, clipBox);
        if (!visible.IsEmpty()) {
            // The source rectangle is the crop in reduced-copy cells, e.g. a crop 1000 wide at
            // factor 4 is 250 cells.
            const QRectF source(crop.Left / double(factor), crop.Top / double(factor),
                                crop.Width() / double(factor), crop.Height() / double(factor));
            const double scaleX = source.width() / dest.Width();
            const double scaleY = source.height() / dest.Height();
            // Only the part of the reduced copy that lands in the clip is handed to
            // the painter.
            const double sx0 = std::floor(source.left() + (visible.Left - dest.Left) * scaleX);
            const double sy0 = std::floor(source.top() + (visible.Top - dest.Top) * scaleY);
            const double sx1 = std::min<double>(
                m_reduced.width(), std::ceil(source.left() + (visible.Right - dest.Left) * scaleX));
            const double sy1 = std::min<double>(
                m_reduced.height(), std::ceil(source.top() + (visible.Bottom - dest.Top) * scaleY));
            if (sx1 > sx0 && sy1 > sy0) {
                // The target is computed back from the whole-cell source, so cells land at their
                // exact place: 50 / 1.25 puts the left edge back at 40.
                const QRectF target(dest.Left + (sx0 - source.left()) / scaleX,
                                    dest.Top + (sy0 - source.top()) / scaleY, (sx1 - sx0) / scaleX,
                                    (sy1 - sy0) / scaleY);
                canvas.Painter->save();
                // Widening to whole cells can reach past the visible part, so the clip keeps the
                // drawing inside it.
                canvas.Painter->setClipRect(ToQRect(visible), Qt::IntersectClip);
                // Smoothing is turned off, so each cell is drawn as a solid block.
                canvas.Painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
                canvas.Painter->drawImage(target, m_reduced, QRectF(sx0, sy0, sx1 - sx0, sy1 - sy0));
                canvas.Painter->restore();
            }
        }
    } else {
        m_document.CurrentImage().Paint(*canvas.Painter, dest, &clipBox, &crop);
    }
    // The painted image area is removed from the canvas clip.
    canvas.ExcludeClip(ToQRect(dest));
}

TQpGraphicsView::TQpGraphicsView(TQpGraphicsDocument& document, QWidget* parent)
    : TQpScrollViewControl(parent), m_document(document)
{
    setFocusPolicy(Qt::StrongFocus);
    auto documentView = std::make_unique<TQpGraphicDocumentView>(document);
    // The image layer is added hidden; its pointer is kept before ownership moves to the view.
    documentView->SetVisible(false);
    m_documentView = documentView.get();
    AddObject(std::move(documentView));
    // The destructor removes this observer again, so the document doesn't call a destroyed view.
    document.AddObserver(this);
}

TQpGraphicsView::~TQpGraphicsView()
{
    m_document.RemoveObserver(this);
}

void TQpGraphicsView::DocumentChanged(TQpDocument*)
{
    UpdateScrollRange();
}

TQpPoint TQpGraphicsView::ClientToImage(QPoint point) const
{
    return MapMode().TargetToSource(TQpPoint{point.x(), point.y()});
}

void TQpGraphicsView::SetZoom(int numerator, int denominator)
{
    // Zero or negative parts are ignored, so the map mode never gets a zero extent.
    if (numerator < 1 || denominator < 1)
        return;
    // Any zoom not made by InitialZoom stops resizes from refitting the image.
    if (!m_inInitialZoom)
        m_initialZoomPending = false;
    const QRect client = ClientRect();
    // The image point at the client centre is taken before the extents change and centred again
    // after, so the centre stays put.
    const TQpPoint centre = ClientToImage(QPoint(client.width() / 2, client.height() / 2));
    MapMode().SetTargetExtent({numerator, numerator});
    MapMode().SetSourceExtent({denominator, denominator});
    CenterOn(centre);
    if (QpGraphicsEditor)
        QpGraphicsEditor->ShowZoom(static_cast<int>(std::lround(100.0 * numerator / denominator)));
    // The image point under a still pointer changes with the zoom, so the status is refreshed.
    if (m_mouseInside) {
        const QPoint pointer = mapFromGlobal(QCursor::pos());
        ShowStatus(pointer);
    }
    UpdateCursor();
}

void TQpGraphicsView::ZoomIn()
{
    // The next zoom step is taken from the horizontal extents only.
    const TQpZoomStep step = NextZoomIn(MapMode().TargetExtent().X, MapMode().SourceExtent().X);
    SetZoom(step.Numerator, step.Denominator);
}

void TQpGraphicsView::ZoomOut()
{
    const TQpZoomStep step = NextZoomOut(MapMode().TargetExtent().X, MapMode().SourceExtent().X);
    SetZoom(step.Numerator, step.Denominator);
}

void TQpGraphicsView::ZoomAbout(bool in, QPoint client)
{
    // The image point under the pointer is taken before the zoom changes.
    const TQpPoint anchor = ClientToImage(client);
    const int numerator = MapMode().TargetExtent().X;
    const int denominator = MapMode().SourceExtent().X;
    const TQpZoomStep step = in ? NextZoomIn(numerator, denominator) : NextZoomOut(numerator, denominator);
    SetZoom(step.Numerator, step.Denominator);
    // The image point under the pointer stays under it.
    const QRect area = ClientRect();
    const double scale = static_cast<double>(step.Denominator) / step.Numerator;
    // E.g. a client 800 wide, the pointer at x 600 over image x 1000, and a new zoom of 2/1 (scale
    // 0.5): x = 1000 + (400 - 600) * 0.5 = 900, and 200 device pixels right of that centre is
    // image x 1000 again.
    const double x = anchor.X + (area.width() / 2.0 - client.x()) * scale;
    const double y = anchor.Y + (area.height() / 2.0 - client.y()) * scale;
    // The clamp keeps the rounded values within int range.
    CenterOn({static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6))),
              static_cast<int>(std::lround(std::clamp(y, -1e6, 1e6)))});
}

void TQpGraphicsView::ActualSize()
{
    SetZoom(1, 1);
}

void TQpGraphicsView::BestFit()
{
    // The scroll bars are always shown here, so the image is fitted into what they leave free; the
    // whole control would put a bar's width of the image under the bars.
    const QRect client = ClientRect();
    const int viewWidth = client.width();
    const int viewHeight = client.height();
    const int imageWidth = m_document.Width();
    const int imageHeight = m_document.Height();
    if (viewWidth < 1 || viewHeight < 1 || imageWidth < 1 || imageHeight < 1)
        return;
    // H / Hv >= W / Wv without division.
    if (static_cast<long long>(imageHeight) * viewWidth >= static_cast<long long>(imageWidth) * viewHeight)
        SetZoom(viewHeight, imageHeight);
    else
        SetZoom(viewWidth, imageWidth);
}

void TQpGraphicsView::InitialZoom()
{
    // The flag keeps SetZoom from clearing the pending state while this fit runs.
    m_inInitialZoom = true;
    const QRect client = ClientRect();
    // An image that fits is shown at 1:1 and is never enlarged; a larger one is fitted.
    if (client.width() >= m_document.Width() && client.height() >= m_document.Height())
        ActualSize();
    else
        BestFit();
    m_inInitialZoom = false;
    // From here each resize refits, until a mouse press, wheel, key or other zoom clears the flag.
    m_initialZoomPending = true;
}

void TQpGraphicsView::resizeEvent(QResizeEvent* event)
{
    TQpScrollViewControl::resizeEvent(event);
    if (m_initialZoomPending)
        InitialZoom();
}

void TQpGraphicsView::InvalidateImageRect(const TQpRect& rect)
{
    // The image layer is told about the changed pixels before the repaint is requested.
    m_documentView->ImageChanged(rect);
    const TQpRect mapped = MapMode().SourceToTarget(rect);
    // The mapped rectangle is grown by one device pixel on each side, so pixels only partly
    // covered at the edges at a zoom are repainted too.
    InvalidateDeviceRect({mapped.Left - 1, mapped.Top - 1, mapped.Right + 1, mapped.Bottom + 1});
}

void TQpGraphicsView::GeometryChanged()
{
    m_documentView->GeometryChanged();
    UpdateScrollRange();
}

template <class Handler> bool TQpGraphicsView::Dispatch(Handler handler)
{
    // A handler may add or remove objects; walk a snapshot and skip what has
    // gone.
    std::vector<TQpGraphicsToolControl*> controls;
    // Only tool controls are collected; other view objects such as the image layer get no events.
    for (const auto& object : Objects())
        if (auto* control = dynamic_cast<TQpGraphicsToolControl*>(object.get()))
            controls.push_back(control);
    // Walking backwards gives the last-added control the first chance, and the first true ends the
    // walk.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const bool present =
            std::any_of(Objects().begin(), Objects().end(),
                        [control = *it](const auto& object) { return object.get() == control; });
        if (present && handler(**it))
            return true;
    }
    return false;
}

void TQpGraphicsView::Enter()
{
    // Enter runs once per entry, since mouse moves call it repeatedly.
    if (m_mouseInside)
        return;
    m_mouseInside = true;
    // The handler returns false, so every control hears of the entry whatever MouseEnter returns.
    Dispatch([](TQpGraphicsToolControl& control) {
        control.MouseEnter();
        return false;
    });
    // Focus is taken only while the main form is the active window, so that keys reach the tools
    // without the view stealing focus from another window.
    if (MainForm && MainForm->isActiveWindow() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void TQpGraphicsView::Leave()
{
    if (!m_mouseInside)
        return;
    m_mouseInside = false;
    // As on entry, every control is told; nothing stops the walk.
    Dispatch([](TQpGraphicsToolControl& control) {
        control.MouseLeave();
        return false;
    });
}

void TQpGraphicsView::ShowStatus(QPoint point)
{
    if (!QpGraphicsEditor)
        return;
    const TQpPoint image = ClientToImage(point);
    int red = 0;
    int green = 0;
    int blue = 0;
    const TQpPixels* pixels = m_document.CurrentPixels();
    if (pixels && image.X >= 0 && image.Y >= 0 && image.X < pixels->Width && image.Y < pixels->Height) {
        const std::uint8_t* p = pixels->PixelPtr(image.X, image.Y);
        // The pixel bytes are in blue, green, red order; outside the image all three stay 0.
        blue = p[0];
        green = p[1];
        red = p[2];
        // Marks and overlays are drawn into the pixels; the status names the photo's colour beneath.
        for (const TQpGraphicsTool* tool : TQpGraphicsEditor::Tools())
            if (tool->PhotoColor(&m_document, image, red, green, blue))
                break;
    }
    QpGraphicsEditor->ShowPointerStatus(image.X, image.Y, red, green, blue);
}

void TQpGraphicsView::UpdateCursor()
{
    const QPoint point = mapFromGlobal(QCursor::pos());
    // The arrow stays unless a control claims the cursor; the first control that returns true
    // decides it.
    int cursor = kCursorDefault;
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    Dispatch([&](TQpGraphicsToolControl& control) { return control.SetCursor(modifiers, point, cursor); });
    setCursor(ApplicationCursor(cursor));
}

void TQpGraphicsView::RecordButton(bool down, Qt::MouseButton button, QPoint point)
{
    IQpDemoPlayer* recorder = QpGraphicsEditor ? QpGraphicsEditor->DemoRecorder() : nullptr;
    // Only the left and right buttons are recorded, and only while the editor has a recorder.
    if (!recorder || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    const TQpPoint image = ClientToImage(point);
    const QString at = QStringLiteral("Image, %1, %2").arg(image.X).arg(image.Y);
    const bool right = button == Qt::RightButton;
    if (down) {
        // A press inside a recorded drag moves straight; otherwise the pointer's approach is
        // recorded as a curved move.
        recorder->RecordLine(
            (m_recordingDrag ? QStringLiteral("MouseMove ") : QStringLiteral("MouseCurvedMove ")) + at);
        if (recorder->ShowMessages())
            recorder->RecordLine(QStringLiteral("Message \"Click\""));
        recorder->RecordLine((right ? QStringLiteral("MouseRightDown ") : QStringLiteral("MouseDown ")) + at);
        m_recordingDrag = true;
        m_lastRecorded = image;
    } else {
        recorder->RecordLine((right ? QStringLiteral("MouseRightUp ") : QStringLiteral("MouseUp ")) + at);
        m_recordingDrag = false;
        // The pause after each release gives playback time between clicks.
        recorder->RecordLine(QStringLiteral("Pause 0.5"));
    }
}

void TQpGraphicsView::mousePressEvent(QMouseEvent* event)
{
    // Pressing a button ends the automatic refitting on resize.
    m_initialZoomPending = false;
    const QPoint point = event->position().toPoint();
    RecordButton(true, event->button(), point);
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Dispatch([&](TQpGraphicsToolControl& control) { return control.MouseDown(button, modifiers, point); });
}

void TQpGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Outside the client area the move counts as leaving, unless the left or right button is held,
    // so a drag goes on past the edge.
    if (!ClientRect().contains(point) && !(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        Leave();
        return;
    }
    Enter();
    ShowStatus(point);
    if (m_recordingDrag) {
        if (IQpDemoPlayer* recorder = QpGraphicsEditor ? QpGraphicsEditor->DemoRecorder() : nullptr) {
            const TQpPoint image = ClientToImage(point);
            // A line is recorded only when the image point changes, so at high zoom small moves
            // within one image pixel add nothing.
            if (!(image == m_lastRecorded)) {
                recorder->RecordLine(QStringLiteral("MouseTo Image, %1, %2").arg(image.X).arg(image.Y));
                m_lastRecorded = image;
            }
        }
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Dispatch([&](TQpGraphicsToolControl& control) { return control.MouseMove(modifiers, point); });
    UpdateCursor();
}

void TQpGraphicsView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Only releases that end a recorded drag are written.
    if (m_recordingDrag)
        RecordButton(false, event->button(), point);
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Dispatch([&](TQpGraphicsToolControl& control) { return control.MouseUp(button, modifiers, point); });
}

bool TQpGraphicsView::MouseWheel(int delta, Qt::KeyboardModifiers modifiers, QPoint globalPoint)
{
    const QPoint point = mapFromGlobal(globalPoint);
    // A delta of 0 counts as -1, like a downward turn.
    const int direction = delta < 1 ? -1 : 1;
    return Dispatch(
        [&](TQpGraphicsToolControl& control) { return control.MouseWheel(modifiers, direction, point); });
}

void TQpGraphicsView::wheelEvent(QWheelEvent* event)
{
    m_initialZoomPending = false;
    const int delta = event->angleDelta().y();
    // Ctrl+wheel zooms about the pointer for every tool; the plain wheel stays the tools'.
    if ((event->modifiers() & Qt::ControlModifier) && delta != 0) {
        ZoomAbout(delta > 0, event->position().toPoint());
        event->accept();
        return;
    }
    if (MouseWheel(delta, event->modifiers(), event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    // Nobody took it: the wheel scrolls, as the scroll bars would.
    const int steps = delta / 120 * 3 * kLineStep;
    // Shift turns the wheel into horizontal scrolling.
    if (event->modifiers() & Qt::ShiftModifier)
        ScrollByClamped(steps, 0);
    else
        ScrollByClamped(0, steps);
    event->accept();
}

void TQpGraphicsView::keyPressEvent(QKeyEvent* event)
{
    m_initialZoomPending = false;
    const int key = VirtualKey(event->key(), event->modifiers());
    // Keys without a code are swallowed, as are repeats of space (32), so holding space sends one
    // KeyDown.
    if (key == 0 || (event->isAutoRepeat() && key == 32)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A key no control consumes goes to the scroll view's own handling.
    if (!Dispatch([&](TQpGraphicsToolControl& control) { return control.KeyDown(key, modifiers); }))
        TQpScrollViewControl::keyPressEvent(event);
}

void TQpGraphicsView::keyReleaseEvent(QKeyEvent* event)
{
    const int key = VirtualKey(event->key(), event->modifiers());
    // Every auto-repeated release is dropped, so a held key sends one KeyUp when it is really
    // released.
    if (key == 0 || event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!Dispatch([&](TQpGraphicsToolControl& control) { return control.KeyUp(key, modifiers); }))
        TQpScrollViewControl::keyReleaseEvent(event);
}

void TQpGraphicsView::enterEvent(QEnterEvent* event)
{
    // Entering is noticed by the first mouse move, which calls Enter; this only passes the event
    // on.
    TQpScrollViewControl::enterEvent(event);
}

void TQpGraphicsView::leaveEvent(QEvent* event)
{
    // The controls are told of the leave before the base class sees it.
    Leave();
    TQpScrollViewControl::leaveEvent(event);
}
