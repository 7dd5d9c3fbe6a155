// The lessons shipped beside the program, each played by the real program as a macro with the real
// pointer: every one must run to its end and leave the picture its lesson promises; one also plays in
// German, with its title and texts taken from the German section.

#ifdef VELMORA_HAVE_XTEST

#include "e2e/ProgramWindow.h"
#include "e2e/XvfbSession.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// The X headers last: their macros clash with Qt's and GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace e2e;

QString DemoFolder()
{
    // The lessons and their photos sit in a Demo folder beside the program binary.
    return QFileInfo(QStringLiteral(VELMORA_PROGRAM)).absolutePath() + QStringLiteral("/Demo/");
}

QImage DemoPhoto(const char* name)
{
    return QImage(DemoFolder() + QLatin1String(name)).convertToFormat(QImage::Format_RGB32);
}

// Each colour channel may differ by at most tolerance; alpha is ignored.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of `area` where the two pictures, laid on each other at `offset`, differ by more than `tolerance`.
int Differing(const QImage& result, const QImage& photo, QRect area, int tolerance = 3, QPoint offset = {})
{
    // The loops include right() and bottom(), so an area built as (x, y, w, h) covers exactly w *
    // h pixels. With offset (110, 130), result pixel (5, 5) is compared with photo pixel (115,
    // 135).
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += !Near(result.pixel(x, y), photo.pixel(x + offset.x(), y + offset.y()), tolerance);
    return count;
}

int Matching(const QImage& image, QRect area, const std::function<bool(QRgb)>& test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y));
    return count;
}

double MeanGrey(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (double(image.width()) * image.height());
}

// Orange here means red exceeds both green and blue by more than 60.
bool Orange(QRgb p)
{
    return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
}

struct TLesson
{
    // Script is the lesson's name without .dsc, and Photo is looked up in the demo folder.
    const char* Script;
    const char* Photo;
    // Checks the saved result against the lesson's photo.
    std::function<void(const QImage& photo, const QImage& result)> Check;
};

// GoogleTest uses this to print a lesson in failure messages, by its script name.
void PrintTo(const TLesson& lesson, std::ostream* out)
{
    *out << lesson.Script;
}

const TLesson kLessons[] = {
    {"separation", "bowl.jpg",
     [](const QImage& photo, const QImage& result) {
         ASSERT_EQ(result.size(), photo.size());
         const QRgb key = qRgb(0x20, 0xFF, 0xA0);
         // The area covers 120 x 120 = 14400 pixels, and more than 13000 of them must be exactly
         // the key colour.
         EXPECT_GT(Matching(result, {0, 0, 120, 120}, [key](QRgb p) { return p == key; }), 13000)
             << "the concrete did not take the chosen colour";
         EXPECT_EQ(Differing(result, photo, {480, 200, 80, 100}), 0) << "the bowl changed";
         EXPECT_EQ(Differing(result, photo, {340, 180, 60, 80}), 0) << "the fig changed";
     }},
    {"inpainting", "bowl.jpg",
     [](const QImage& photo, const QImage& result) {
         ASSERT_EQ(result.size(), photo.size());
         const QRect fleck(60, 15, 25, 25);
         // The fleck must first be found in the photo, so that its absence in the result means
         // something.
         ASSERT_GT(Matching(photo, fleck, Orange), 10);
         EXPECT_EQ(Matching(result, fleck, Orange), 0) << "the fleck is still there";
         EXPECT_EQ(Differing(result, photo, {0, 80, 640, 353}), 0) << "pixels far from the fleck changed";
     }},
    {"paste", "room.jpg",
     [](const QImage& photo, const QImage& result) {
         ASSERT_EQ(result.size(), photo.size());
         EXPECT_GT(Matching(result, {230, 480, 180, 120}, Orange), 5000) << "no bowl in the placed rectangle";
         EXPECT_EQ(Differing(result, photo, {0, 0, 427, 460}), 0) << "pixels outside the rectangle changed";
     }},
    {"crop", "dogs.jpg",
     [](const QImage& photo, const QImage& result) {
         EXPECT_NEAR(result.width(), 191, 2);
         EXPECT_NEAR(result.height(), 271, 2);
         ASSERT_GE(result.width(), 150);
         ASSERT_GE(result.height(), 150);
         // The result's (5, 5) to (144, 144) is compared with the photo shifted by (110, 130),
         // with fewer than 2000 of those 19600 pixels allowed to differ.
         EXPECT_LT(Differing(result, photo, {5, 5, 140, 140}, 3, {110, 130}), 2000)
             << "the kept part is not the one around the dogs";
     }},
    {"rotate", "coffee.jpg",
     [](const QImage&, const QImage& result) { EXPECT_EQ(result.size(), QSize(200, 300)); }},
    {"freerotation", "nuthatch.jpg",
     [](const QImage& photo, const QImage& result) {
         EXPECT_GT(result.width(), photo.width());
         EXPECT_GT(result.height(), photo.height());
         const QRgb white = qRgb(255, 255, 255);
         EXPECT_TRUE(Near(result.pixel(1, 1), white, 8)) << "no uncovered corner";
         EXPECT_TRUE(Near(result.pixel(result.width() - 2, result.height() - 2), white, 8));
     }},
    {"text", "astronaut.jpg",
     [](const QImage& photo, const QImage& result) {
         ASSERT_EQ(result.size(), photo.size());
         const auto yellow = [](QRgb p) { return qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) < 60; };
         // Yellow already present in the photo's rectangle is subtracted, so only added text
         // counts.
         EXPECT_GT(Matching(result, {40, 400, 220, 90}, yellow) - Matching(photo, {40, 400, 220, 90}, yellow),
                   1500)
             << "no yellow text in the rectangle";
         EXPECT_EQ(Differing(result, photo, {0, 0, 512, 380}), 0) << "pixels outside the rectangle changed";
     }},
    {"adjustment", "room.jpg",
     [](const QImage& photo, const QImage& result) {
         ASSERT_EQ(result.size(), photo.size());
         EXPECT_GT(MeanGrey(result), MeanGrey(photo) + 15) << "the photo did not get brighter";
     }},
};

class BundledLessonsTest : public ::testing::TestWithParam<TLesson>
{
protected:
    void SetUp() override
    {
        // Without the virtual X server there is nothing to play on, so the lesson is skipped
        // instead of failed.
        if (!m_x.Ok())
            GTEST_SKIP() << "no virtual X server";
        ASSERT_TRUE(m_home.isValid());
        m_output = m_home.path() + "/result.png";
    }
    void TearDown() override { Stop(m_program); }

    void Play(const QString& lesson, std::int32_t language = 0)
    {
        // A fresh settings file under the temporary home sets the language before the program
        // starts.
        ASSERT_TRUE(WriteSettingsFile(m_home.path() + "/config/Velmora/Velmora.cfg", {}, language));
        const QString script = DemoFolder() + lesson + ".dsc";
        ASSERT_TRUE(QFileInfo(script).isFile()) << script.toStdString();
        m_program.setProcessEnvironment(m_x.Environment(m_home.path()));
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        // The program plays the script and saves the picture to m_output, which the checks then
        // read.
        m_program.start(VELMORA_PROGRAM, {"--play", script, "--save", m_output});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    void ExpectEnded()
    {
        // A process seen to finish already is not waited for again.
        ASSERT_TRUE(m_program.state() == QProcess::NotRunning || m_program.waitForFinished(60000))
            << "the lesson did not end";
        // On a failure, whatever the program wrote to stderr is shown.
        ASSERT_EQ(m_program.exitCode(), 0) << m_program.readAllStandardError().toStdString();
    }

    // One X session is shared by every test through Instance().
    XvfbSession& m_x = XvfbSession::Instance();
    QTemporaryDir m_home;
    QString m_output;
    QProcess m_program;
};

TEST_P(BundledLessonsTest, PlaysToItsEndAndLeavesWhatItPromises)
{
    const TLesson& lesson = GetParam();
    ASSERT_NO_FATAL_FAILURE(Play(QLatin1String(lesson.Script)));
    ASSERT_NO_FATAL_FAILURE(ExpectEnded());
    const QImage photo = DemoPhoto(lesson.Photo);
    ASSERT_FALSE(photo.isNull());
    const QImage result = QImage(m_output).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(result.isNull()) << "nothing was saved";
    lesson.Check(photo, result);
    // A lesson leaves nothing behind in the user's stored objects.
    QDirIterator stored(m_home.path() + "/data/Velmora", QDir::Files);
    // A streamed message is only built when the check fails, so next() runs only when a file
    // exists and then names the first one.
    EXPECT_FALSE(stored.hasNext()) << stored.next().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lessons, BundledLessonsTest, ::testing::ValuesIn(kLessons),
                         [](const ::testing::TestParamInfo<TLesson>& info) { return info.param.Script; });

// The titles of the top-level windows on the display.
QStringList WindowTitles(Display* display)
{
    QStringList titles;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // If the query fails, no titles are returned.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return titles;
    for (unsigned i = 0; i < count; ++i) {
        XTextProperty property{};
        // Windows without a name are skipped; each name's memory and the child list are freed with
        // XFree.
        if (XGetWMName(display, children[i], &property) && property.value) {
            titles << QString::fromLatin1(reinterpret_cast<const char*>(property.value));
            XFree(property.value);
        }
    }
    if (children)
        XFree(children);
    return titles;
}

// The original-image lesson brightens the photo, holds the original's button and undoes: the view shows
// the photo as loaded while the button is held, and the saved photo is the one loaded.
TEST_F(BundledLessonsTest, OriginalShowsWhileItsButtonIsHeldAndUndoRestoresThePhoto)
{
    ASSERT_NO_FATAL_FAILURE(Play(QStringLiteral("original")));
    QRect shown;
    std::optional<double> loaded;
    bool brightened = false;
    int returns = 0;
    QElapsedTimer timer;
    timer.start();
    // The screen is grabbed about every 50 ms until the program ends or 30 seconds pass.
    while (timer.elapsed() < 30000 && !m_program.waitForFinished(50)) {
        const QImage shot = m_x.Grab();
        if (shown.isEmpty()) {
            const QRect photo = ShownPhoto(shot);
            // The photo is found once, needs to be over 200 pixels each way, and is then inset by
            // 60 on every side before averaging.
            shown = photo.width() > 200 && photo.height() > 200 ? photo.adjusted(60, 60, -60, -60) : QRect();
        }
        if (!shown.isEmpty()) {
            const double mean = MeanGrey(shot.copy(shown));
            // The first mean seen becomes the baseline of the loaded photo.
            loaded = loaded.value_or(mean);
            // The thresholds keep one flicker from counting twice. With a baseline of 100,
            // brightening counts above 108, and a return counts only when the mean drops below
            // 103.
            if (!brightened && mean > *loaded + 8) {
                brightened = true;
            } else if (brightened && mean < *loaded + 3) {
                brightened = false;
                ++returns;
            }
        }
    }
    // Once while the button is held, once after the undo.
    EXPECT_GE(returns, 2) << "the view never showed the original while brightened";
    ASSERT_NO_FATAL_FAILURE(ExpectEnded());
    const QImage photo = DemoPhoto("astronaut.jpg");
    const QImage result = QImage(m_output).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(result.size(), photo.size());
    // After the undo the saved picture must match the loaded photo exactly, within the default
    // tolerance of 3.
    EXPECT_EQ(Differing(result, photo, photo.rect()), 0) << "the undone photo is not the one loaded";
}

TEST_F(BundledLessonsTest, PlaysInGermanWithItsGermanTitle)
{
    ASSERT_NO_FATAL_FAILURE(Play(QStringLiteral("crop"), 1031));
    Display* display = XOpenDisplay(m_x.Display().toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);
    bool german = false;
    QElapsedTimer timer;
    timer.start();
    // The top-level window titles are polled until the German title appears, the program ends, or
    // 30 seconds pass.
    while (!german && timer.elapsed() < 30000 && !m_program.waitForFinished(100))
        german = WindowTitles(display).filter(QStringLiteral("Ein Foto zuschneiden")).size() > 0;
    // The display is closed before any check, so a failing assertion cannot leave it open.
    XCloseDisplay(display);
    EXPECT_TRUE(german) << "the window never showed the German title";
    ASSERT_NO_FATAL_FAILURE(ExpectEnded());
    const QImage result(m_output);
    // The German run must crop to the same size as the lesson's own check, about 191 x 271.
    EXPECT_NEAR(result.width(), 191, 2);
    EXPECT_NEAR(result.height(), 271, 2);
}

} // namespace

#endif
