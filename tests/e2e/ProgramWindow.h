#pragma once
// What the end-to-end tests share about the running program: its map of named widgets (read, waited
// on), a settings file that places the window, where the photo shows on the screen, and stopping it.

#include "core/QpGuid.h"
#include "core/QpSDF.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace e2e {

constexpr QRgb kViewBackground = 0x404040;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

struct TWidgetState
{
    QRect Rect;
    bool Enabled = false;
    bool Checked = false;
};
using TWidgetStates = std::map<QString, TWidgetState>;

// The program's map of its named widgets; the first line of a name wins.
inline TWidgetStates ReadWidgetMap(const QString& fileName)
{
    TWidgetStates states;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return states;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 7 || states.count(QString::fromUtf8(fields[0])) != 0)
            continue;
        TWidgetState state;
        state.Rect = QRect(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());
        state.Enabled = fields[5] == "1";
        state.Checked = fields[6] == "1";
        states[QString::fromUtf8(fields[0])] = state;
    }
    return states;
}

inline bool Visible(const TWidgetStates& states, const QString& name)
{
    return states.count(name) != 0;
}

inline bool Usable(const TWidgetStates& states, const QString& name)
{
    const auto found = states.find(name);
    return found != states.end() && found->second.Enabled;
}

inline bool Checked(const TWidgetStates& states, const QString& name)
{
    const auto found = states.find(name);
    return found != states.end() && found->second.Checked;
}

// Polls the map until `ready` holds; the map it saw last is left in `states`.
inline bool WaitForMap(const QString& fileName, int timeoutMs, TWidgetStates& states,
                       const std::function<bool(const TWidgetStates&)>& ready)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        states = ReadWidgetMap(fileName);
        if (ready(states))
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
}

// The program's settings file as the program itself writes it: the window over the whole screen,
// the separation tool in the Full regime with the key colour as its background colour.
inline bool IsViewBackground(QRgb pixel)
{
    return (pixel & 0xFFFFFF) == kViewBackground;
}

// The photo's rectangle on screen: the view is the area its dark grey frames, the photo the part of
// it that is not that grey.
inline QRect ShownPhoto(const QImage& shot)
{
    std::vector<int> rows(static_cast<std::size_t>(shot.height())),
        columns(static_cast<std::size_t>(shot.width()));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (IsViewBackground(shot.pixel(x, y))) {
                ++rows[static_cast<std::size_t>(y)];
                ++columns[static_cast<std::size_t>(x)];
            }
    // Rows and columns with a fair share of that grey; stray text pixels of it do not count.
    auto span = [](const std::vector<int>& counts, int minimum) {
        int first = -1, last = -1;
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] >= minimum) {
                first = first < 0 ? static_cast<int>(i) : first;
                last = static_cast<int>(i);
            }
        return std::pair(first, last);
    };
    const auto [top, bottom] = span(rows, 20);
    const auto [left, right] = span(columns, 8);
    if (top < 0 || left < 0)
        return {};
    int photoLeft = INT_MAX, photoTop = INT_MAX, photoRight = -1, photoBottom = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (!IsViewBackground(shot.pixel(x, y))) {
                photoLeft = std::min(photoLeft, x);
                photoTop = std::min(photoTop, y);
                photoRight = std::max(photoRight, x);
                photoBottom = std::max(photoBottom, y);
            }
    return photoRight < 0 ? QRect() : QRect(QPoint(photoLeft, photoTop), QPoint(photoRight, photoBottom));
}

struct TPlacement
{
    QPointF Origin; // screen position of the photo's top-left corner
    double Scale = 1;
    double Error = 0; // mean difference of screen and photo, in levels
};

// Mean colour difference between the screen and the photo placed at `origin` with `scale`, over a
// grid of samples inside `shown`.
inline double PlacementError(const QImage& shot, const QRect& shown, const QImage& photo, QPointF origin,
                             double scale)
{
    double sum = 0;
    int count = 0;
    for (int sy = shown.top() + 3; sy < shown.bottom() - 3; sy += 9)
        for (int sx = shown.left() + 3; sx < shown.right() - 3; sx += 9) {
            const int px = static_cast<int>((sx + 0.5 - origin.x()) / scale);
            const int py = static_cast<int>((sy + 0.5 - origin.y()) / scale);
            if (px < 0 || py < 0 || px >= photo.width() || py >= photo.height())
                return 1e9;
            const QRgb a = shot.pixel(sx, sy);
            const QRgb b = photo.pixel(px, py);
            sum +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            ++count;
        }
    return count > 0 ? sum / (3.0 * count) : 1e9;
}

// Where the view shows the photo. The view may cut the fitted photo on one side when its size changed
// after fitting, so the scale comes from the uncut axis and the corner from whichever side matches.
inline std::optional<TPlacement> PlacePhoto(const QImage& shot, const QRect& shown, const QImage& photo)
{
    const double scale =
        std::max(shown.width() / double(photo.width()), shown.height() / double(photo.height()));
    const double lefts[] = {double(shown.left()), shown.right() + 1 - photo.width() * scale};
    const double tops[] = {double(shown.top()), shown.bottom() + 1 - photo.height() * scale};
    TPlacement best;
    double bestError = 1e9;
    for (const double left : lefts)
        for (const double top : tops)
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPointF origin(left + dx, top + dy);
                    const double error = PlacementError(shot, shown, photo, origin, scale);
                    if (error < bestError) {
                        bestError = error;
                        best = {origin, scale, error};
                    }
                }
    // Resampling blurs edges; a wrong placement is off by tens of levels on a photo like this.
    if (bestError > 12)
        return std::nullopt;
    return best;
}

inline QString ArtifactFolder()
{
    const QString folder = QStringLiteral(VELMORA_BINARY_DIR "/artifacts");
    QDir().mkpath(folder);
    return folder;
}

// Ends the program however it stands: an orderly close first, then force.
inline void Stop(QProcess& program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

// A settings file that places the main window at the screen's size, with `more` nodes after it.
// A `language` other than 0 is stored as the program stores the language chosen last.
inline bool WriteSettingsFile(const QString& fileName, const std::function<bool(TQpSDFWriter&)>& more = {},
                              std::int32_t language = 0)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    std::ofstream file(QFile::encodeName(fileName).toStdString(), std::ios::binary);
    TQpSDFWriter writer(file);
    std::array<std::uint8_t, 44> placement{};
    const std::array<std::int32_t, 11> fields = {44, 0, 1, -1, -1, -1, -1, 0, 0, kScreenWidth, kScreenHeight};
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b)
            placement[4 * i + b] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(fields[i]) >> (8 * b));
    bool ok = writer.WriteBeginNode(1, *TQpGuid::Parse("{7AF6D7FF-618B-41D9-882E-419D500DF28B}"));
    ok = ok && writer.WriteData(2, placement.data(), placement.size());
    if (language != 0)
        ok = ok && writer.WriteInteger(1, language);
    ok = ok && writer.WriteEndNode();
    if (ok && more)
        ok = more(writer);
    file.close();
    return ok && file.good();
}

} // namespace e2e
