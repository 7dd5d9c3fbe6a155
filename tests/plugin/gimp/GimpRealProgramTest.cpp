// The image editor with nothing stood in: velmora-gimp starts the real program on a virtual X server,
// the test flips the selection there and presses OK with real clicks, and the editor saves the edit.

#ifdef VELMORA_GIMP_REAL_PROGRAM

#include "e2e/XvfbSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
// Last: the X headers define macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fs = std::filesystem;

namespace {

// The program's named widgets and where they are on the screen, from the map it writes.
std::map<QString, QRect> WidgetMap(const QString& fileName)
{
    // Each map line has seven space-separated fields: name, x, y, width, height, a flag that must
    // be "1", and one more that is not used. An unreadable file gives an empty map, so callers
    // simply poll again. For a repeated name, emplace keeps the first.
    std::map<QString, QRect> widgets;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return widgets;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 7 && fields[5] == "1")
            widgets.emplace(QString::fromUtf8(fields[0]), QRect(fields[1].toInt(), fields[2].toInt(),
                                                                fields[3].toInt(), fields[4].toInt()));
    }
    return widgets;
}

// Rereads the whole map every 200 ms until the name appears. It returns nullopt on timeout, and
// the caller then clicks nothing.
std::optional<QRect> WaitForWidget(const QString& map, const QString& name, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const auto widgets = WidgetMap(map);
        if (const auto found = widgets.find(name); found != widgets.end())
            return found->second;
        QThread::msleep(200);
    }
    return std::nullopt;
}

// Dark columns of a band grouped into captions, left to right.
std::vector<QRect> Captions(const QImage& image, const QRect& band)
{
    // A column counts as dark when any pixel of it in the band has a grey below 90. Dark columns
    // at most 5 apart join one caption. For example, columns 10–14 and 18–25 give one caption (gap
    // 4), while 10–14 and 21–25 give two (gap 7).
    std::vector<QRect> captions;
    // last starts at -10 so that the first dark column always opens a caption.
    int start = -1, last = -10;
    for (int x = band.left(); x <= band.right(); ++x) {
        bool dark = false;
        for (int y = band.top(); y <= band.bottom() && !dark; ++y)
            dark = qGray(image.pixel(x, y)) < 90;
        if (!dark)
            continue;
        if (x - last > 5) {
            if (start >= 0)
                captions.push_back(QRect(QPoint(start, band.top()), QPoint(last, band.bottom())));
            start = x;
        }
        last = x;
    }
    // The final caption has no gap after it, so it is pushed here.
    if (start >= 0)
        captions.push_back(QRect(QPoint(start, band.top()), QPoint(last, band.bottom())));
    return captions;
}

// Opens its own display connection for each click. It moves the pointer, then presses and releases
// button 1, with XSync after each step so every event has reached the server before the pause. The
// ASSERT returns early if the display cannot be opened.
void Click(const QString& display, QPoint at)
{
    Display* connection = XOpenDisplay(display.toLocal8Bit().constData());
    ASSERT_NE(connection, nullptr);
    XTestFakeMotionEvent(connection, 0, at.x(), at.y(), CurrentTime);
    XSync(connection, False);
    QThread::msleep(150);
    XTestFakeButtonEvent(connection, 1, True, CurrentTime);
    XSync(connection, False);
    QThread::msleep(50);
    XTestFakeButtonEvent(connection, 1, False, CurrentTime);
    XSync(connection, False);
    XCloseDisplay(connection);
}

} // namespace

TEST(GimpPlugin, RealProgramFlipsTheSelectionAndOkBringsTheEditBack)
{
    XvfbSession& x = XvfbSession::Instance();
    if (!x.Ok())
        GTEST_SKIP() << "no virtual X server";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString root = folder.path();
    const std::string r = root.toStdString();
    // No bin folder is made here, since the installed program is the real one.
    for (const char* sub : {"home", "config", "profile", "tmp"})
        fs::create_directories(fs::path(r) / sub);
    // The selection covers x 8 to 39 and y 6 to 29 of the 64 x 48 picture.
    const QRect selection(8, 6, 32, 24);
    // Green and blue change with every row, so no two rows are equal and a vertical flip is
    // visible in each pixel row of the selection.
    QImage before(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            before.setPixel(x, y, qRgb(x * 4, y * 5, 255 - y * 5));
    ASSERT_TRUE(before.save(root + "/in.png"));
    std::ofstream(r + "/session.scm")
        << "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"" << r << "/in.png\" \"in.png\")))\n"
        << "       (layer (car (gimp-image-get-active-drawable image))))\n"
        << "  (gimp-image-select-rectangle image CHANNEL-OP-REPLACE " << selection.x() << ' ' << selection.y()
        << ' ' << selection.width() << ' ' << selection.height() << ")\n"
        << "  (plug-in-velmora RUN-NONINTERACTIVE image layer)\n"
        << "  (file-png-save2 RUN-NONINTERACTIVE image layer \"" << r
        << "/out.png\" \"out.png\" 0 0 0 0 0 0 0 0 1)\n"
        << "  (gimp-image-delete image))\n";

    // VELMORA_WIDGET_MAP names the file that WaitForWidget and WidgetMap read. The other variables
    // keep the editor in the temporary folder.
    QProcessEnvironment env = x.Environment(root + "/home");
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("GIMP2_DIRECTORY", root + "/profile");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("VELMORA_WIDGET_MAP", root + "/map.txt");
    QProcess install;
    install.setProcessEnvironment(env);
    install.start("bash", {VELMORA_SOURCE_DIR "/scripts/install-plugin.sh", "--user", "--gimp",
                           VELMORA_GIMP_PLUGIN_FILE, VELMORA_PROGRAM});
    ASSERT_TRUE(install.waitForFinished(10000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    QProcess gimp;
    gimp.setProcessEnvironment(env);
    // Merged channels put the editor's errors and output into one log.
    gimp.setProcessChannelMode(QProcess::MergedChannels);
    // Starts the editor without waiting, because the test has to click while the plug-in waits for
    // the program.
    gimp.start(VELMORA_GIMP_EXECUTABLE,
               {"-i", "-n", "-d", "-f", "-b", "(load \"" + root + "/session.scm\")", "-b", "(gimp-quit 0)"});
    ASSERT_TRUE(gimp.waitForStarted(10000));

    // The rotation tool's vertical flip, then OK: the last caption but one on the plug-in toolbar.
    const QString map = root + "/map.txt";
    bool clicked = false;
    // The 60 seconds cover both the editor's start and the program's start.
    if (const auto tool = WaitForWidget(map, "Rotation", 60000)) {
        Click(x.Display(), tool->center());
        if (const auto flip = WaitForWidget(map, "FlipVerticalButton", 10000)) {
            Click(x.Display(), flip->center());
            // The pause comes before the screenshot so the flip is already drawn. The screenshot
            // is also kept in artifacts for a look after failures.
            QThread::msleep(1000);
            // operator[] gives an empty rectangle when there is no "Standard" entry, so no
            // captions are found and no click happens.
            const auto toolbar = WidgetMap(map)["Standard"];
            const QImage shot = x.Grab();
            QDir().mkpath(QStringLiteral(VELMORA_BINARY_DIR "/artifacts"));
            shot.save(QStringLiteral(VELMORA_BINARY_DIR "/artifacts/gimp-plugin-mode.png"));
            // Trims 8 pixels from the top and bottom of the toolbar before looking for captions.
            const auto captions = Captions(shot, toolbar.adjusted(0, 8, 0, -8));
            if (captions.size() >= 2) {
                Click(x.Display(), captions[captions.size() - 2].center());
                clicked = true;
            }
        }
    }
    // If the editor has not ended within a minute of OK, it is killed. Its exit status then fails
    // the check below.
    if (!gimp.waitForFinished(60000)) {
        gimp.kill();
        gimp.waitForFinished(5000);
    }
    const std::string log = gimp.readAll().toStdString();
    ASSERT_TRUE(clicked) << "no rotation tool, flip or OK seen\n" << log;
    ASSERT_EQ(gimp.exitStatus(), QProcess::NormalExit) << log;

    const QImage after = QImage(root + "/out.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(after.size(), before.size()) << log;
    int wrong = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const bool inside = selection.contains(x, y);
            // A row inside the selection mirrors around its centre: top 6 and bottom 29 give y 6 ↔
            // 29 and y 10 ↔ 25. Rows outside it keep their own source row.
            const int sourceY = inside ? selection.top() + selection.bottom() - y : y;
            if (after.pixel(x, y) != before.pixel(x, sourceY) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_EQ(wrong, 0);
    // rfind with position 0 tests whether a name starts with "PSPF".
    for (const auto& entry : fs::directory_iterator(r + "/tmp"))
        EXPECT_NE(entry.path().filename().string().rfind("PSPF", 0), 0u)
            << "a transfer block was left behind";
}

#endif
