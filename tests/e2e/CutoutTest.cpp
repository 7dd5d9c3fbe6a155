// The cutout as a user makes it: the real program on a real photo, marks painted with real pointer
// drags, Separate, the colour effect, Done and Save As through the keyboard; the saved file must keep
// the object's pixels and carry the chosen colour everywhere else.

#ifdef VELMORA_HAVE_XTEST

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "e2e/ProgramWindow.h"
#include "e2e/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>
// Last: the X headers define macros (None, Bool, Status) that clash with names in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// X11 defines Bool and Status: after every Qt header.
#include "e2e/XInput.h"

namespace {

using namespace e2e;

// A colour no pixel of the photo has, so that the background the effect paints is unambiguous; red
// and blue differ, so that a swapped byte order shows.
constexpr QRgb kKeyColor = 0x20FFA0;
constexpr int kBrushSize = 25;

// The text label of any message box the program shows.
const QString kMessageBox = QStringLiteral("qt_msgbox_label");
const QString kCaseFolder = QStringLiteral(VELMORA_TESTDATA_DIR "/cutout/bowl_meadow");

bool WriteSettings(const QString& fileName)
{
    return WriteSettingsFile(fileName, [](TQpSDFWriter& writer) {
        const std::int32_t color = qRed(kKeyColor) | qGreen(kKeyColor) << 8 | qBlue(kKeyColor) << 16;
        return writer.WriteBeginNode(1, *TQpGuid::Parse("{09DBB784-BB3E-49EE-A9FC-F31F762510F3}")) &&
               writer.WriteInteger(1, kBrushSize) && writer.WriteInteger(2, 0) &&
               writer.WriteInteger(3, color) && writer.WriteInteger(7, 1) && writer.WriteInteger(8, 1) &&
               writer.WriteEndNode();
    });
}

struct TStroke
{
    QPointF From;
    QPointF To; // equal to From for a single dab
};

// The marks of one value as brush strokes in image coordinates: each row run of the mark, every
// few rows, one drag whose dabs stay inside the run.
std::vector<TStroke> StrokesOf(const QImage& marks, int value)
{
    std::vector<TStroke> strokes;
    const double radius = kBrushSize / 2.0 - 2.5;
    const int spacing = kBrushSize * 2 / 5;
    int first = -1;
    for (int y = 0; y < marks.height() && first < 0; ++y)
        for (int x = 0; x < marks.width() && first < 0; ++x)
            if (marks.constScanLine(y)[x] == value)
                first = y;
    if (first < 0)
        return strokes;
    for (int y = first + spacing / 2; y < marks.height(); y += spacing) {
        const uchar* row = marks.constScanLine(y);
        for (int x = 0; x < marks.width();) {
            if (row[x] != value) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < marks.width() && row[x] == value)
                ++x;
            const double end = x - 1;
            if (end - start <= 2 * radius) {
                const QPointF centre((start + end) / 2.0, y);
                strokes.push_back({centre, centre});
            } else {
                strokes.push_back({QPointF(start + radius, y), QPointF(end - radius, y)});
            }
        }
    }
    return strokes;
}

TEST(CutoutTest, SeparatedObjectKeepsItsPixelsAndTheBackgroundTakesTheChosenColour)
{
    XvfbSession& x = XvfbSession::Instance();
    if (!x.Ok())
        GTEST_SKIP() << "no virtual X server";
    if (!QFile::exists(kCaseFolder + "/image.png") || !QFile::exists(kCaseFolder + "/truth.png") ||
        !QFile::exists(kCaseFolder + "/marks.png"))
        GTEST_SKIP() << "cutout case missing";
    const QImage photo = QImage(kCaseFolder + "/image.png").convertToFormat(QImage::Format_RGB32);
    const QImage truth = QImage(kCaseFolder + "/truth.png").convertToFormat(QImage::Format_Grayscale8);
    const QImage marks = QImage(kCaseFolder + "/marks.png").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(photo.isNull());
    ASSERT_EQ(truth.size(), photo.size());
    ASSERT_EQ(marks.size(), photo.size());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString work = home.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(work));
    const QString photoPath = work + "/photo.png";
    ASSERT_TRUE(QFile::copy(kCaseFolder + "/image.png", photoPath));
    const QString savedPath = work + "/cutout.png";
    const QString mapPath = home.path() + "/widgets.txt";
    ASSERT_TRUE(WriteSettings(home.path() + "/config/Velmora/Velmora.cfg"));

    TXInput input(x.Display());
    if (!input.Ok())
        GTEST_SKIP() << "no XTest on the virtual X server";
    QProcess program;
    QProcessEnvironment env = x.Environment(home.path());
    env.insert("VELMORA_WIDGET_MAP", mapPath);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    program.start(VELMORA_PROGRAM, {photoPath});
    ASSERT_TRUE(program.waitForStarted(10000));
    struct TStopper
    {
        QProcess& Program;
        ~TStopper() { Stop(Program); }
    } stopper{program};
    QImage shot;
    auto fail = [&](const char* what) {
        x.Grab().save(ArtifactFolder() + "/cutout.png");
        QFile::remove(ArtifactFolder() + "/cutout-widgets.txt");
        QFile::copy(mapPath, ArtifactFolder() + "/cutout-widgets.txt");
        return what;
    };

    // The tool's frame is up and the photo painted in the view.
    TWidgetStates states;
    ASSERT_TRUE(WaitForMap(mapPath, 30000, states, [](const TWidgetStates& s) {
        return Visible(s, "SeparateTBXButton");
    })) << fail("the separation tool's frame never showed");
    // The layout settles after the photo is first fitted; a placement seen twice in a row is final.
    QRect shown;
    std::optional<TPlacement> placement;
    std::optional<TPlacement> previous;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        shot = x.Grab();
        shown = ShownPhoto(shot);
        placement =
            shown.width() > 200 && shown.height() > 200 ? PlacePhoto(shot, shown, photo) : std::nullopt;
        if (placement && previous && placement->Origin == previous->Origin &&
            placement->Scale == previous->Scale)
            break;
        previous = placement;
        QThread::msleep(300);
    }
    ASSERT_GT(shown.width(), 200) << fail("no photo in the view");
    ASSERT_TRUE(placement) << fail("the view's picture does not match the photo");
    auto toScreen = [&](QPointF p) { return placement->Origin + (p + QPointF(0.5, 0.5)) * placement->Scale; };

    // The marks, object first, each area chosen on its button.
    auto click = [&](const char* name) {
        const TWidgetStates now = ReadWidgetMap(mapPath);
        const auto found = now.find(QString::fromLatin1(name));
        if (found == now.end() || found->second.Rect.isEmpty())
            return false;
        input.Click(found->second.Rect.center());
        return true;
    };
    ASSERT_TRUE(click("RegimeFullTBXButton")) << fail("no Full regime button");
    ASSERT_TRUE(WaitForMap(mapPath, 10000, states, [](const TWidgetStates& s) {
        return Checked(s, "RegimeFullTBXButton") && Visible(s, "AreaObjectTBXButton");
    })) << fail("the Full regime did not come");
    const std::pair<const char*, int> areas[] = {{"AreaObjectTBXButton", 1}, {"AreaBGTBXButton", 2}};
    int strokeCount = 0;
    for (const auto& [button, value] : areas) {
        ASSERT_TRUE(click(button)) << fail(button);
        ASSERT_TRUE(WaitForMap(mapPath, 10000, states, [&](const TWidgetStates& s) {
            return Checked(s, button);
        })) << fail(button);
        for (const TStroke& stroke : StrokesOf(marks, value)) {
            input.Drag(toScreen(stroke.From), toScreen(stroke.To));
            ++strokeCount;
        }
    }
    const qint64 paintedAt = clock.elapsed();
    x.Grab().save(ArtifactFolder() + "/cutout-marks.png");

    // Separate: the run shows Abort in place of Separate; Separate comes back when it ends.
    ASSERT_TRUE(WaitForMap(mapPath, 20000, states, [](const TWidgetStates& s) {
        return Usable(s, "SeparateTBXButton");
    })) << fail("Separate stays disabled after the strokes");
    ASSERT_TRUE(click("SeparateTBXButton"));
    WaitForMap(mapPath, 5000, states, [](const TWidgetStates& s) { return Visible(s, "AbortTBXButton"); });
    // A message box would hold the run open; it ends the wait as well.
    ASSERT_TRUE(WaitForMap(mapPath, 120000, states, [](const TWidgetStates& s) {
        return Visible(s, kMessageBox) || (!Visible(s, "AbortTBXButton") && Usable(s, "SeparateTBXButton") &&
                                           Usable(s, "RegimeEffectTBXButton"));
    })) << fail("the separation did not end");
    ASSERT_FALSE(Visible(states, kMessageBox)) << fail("the program showed a message instead of separating");
    const qint64 separatedAt = clock.elapsed();

    // The colour effect, then Done makes it the image.
    ASSERT_TRUE(click("RegimeEffectTBXButton"));
    ASSERT_TRUE(WaitForMap(mapPath, 30000, states, [](const TWidgetStates& s) {
        return Checked(s, "RegimeEffectTBXButton") && Usable(s, "DoneTBXButton");
    })) << fail("no result to show in the Effect regime");
    ASSERT_TRUE(click("DoneTBXButton"));
    ASSERT_TRUE(WaitForMap(mapPath, 30000, states, [](const TWidgetStates& s) {
        return Visible(s, "RegimeEffectTBXButton") && !Usable(s, "DoneTBXButton");
    })) << fail("Done did not finish");
    shot = x.Grab();
    shot.save(ArtifactFolder() + "/cutout.png");

    // Save As by keyboard: the file name typed into the dialog, which opens in the photo's folder.
    input.MoveTo(shown.center());
    QThread::msleep(100);
    input.Key(XK_S, true); // Ctrl+Shift+S: Save As
    ASSERT_TRUE(WaitForMap(mapPath, 20000, states, [](const TWidgetStates& s) {
        return Visible(s, "fileNameEdit");
    })) << fail("no save dialog");
    ASSERT_TRUE(click("fileNameEdit"));
    input.Key(XK_a, true);
    input.Type(QFileInfo(savedPath).fileName());
    input.Key(XK_Return);
    QImage saved;
    timer.restart();
    while (timer.elapsed() < 30000 && saved.isNull()) {
        QThread::msleep(200);
        states = ReadWidgetMap(mapPath);
        if (Visible(states, kMessageBox))
            break;
        if (QFile::exists(savedPath) && !Visible(states, "fileNameEdit"))
            saved = QImage(savedPath);
    }
    ASSERT_FALSE(Visible(states, kMessageBox)) << fail("the program asked something while saving");
    ASSERT_FALSE(saved.isNull()) << fail("nothing saved");
    // Saved, the document has nothing left to ask about: the close is orderly and at once.
    Stop(program);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program did not close after saving";
    const qint64 savedAt = clock.elapsed();
    EXPECT_EQ(QImage(photoPath).convertToFormat(QImage::Format_RGB32), photo) << "Save As touched the photo";
    saved = saved.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), photo.size());

    // Every pixel either kept from the photo or of the key colour; the kept ones are the object.
    std::int64_t kept = 0, keyed = 0, other = 0, both = 0, either = 0, truthCount = 0;
    std::int64_t objectSeeds = 0, objectSeedsKept = 0, backgroundSeeds = 0, backgroundSeedsKeyed = 0;
    for (int y = 0; y < photo.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(saved.constScanLine(y));
        const QRgb* p = reinterpret_cast<const QRgb*>(photo.constScanLine(y));
        const uchar* t = truth.constScanLine(y);
        const uchar* m = marks.constScanLine(y);
        for (int x0 = 0; x0 < photo.width(); ++x0) {
            const bool object = (s[x0] & 0xFFFFFF) == (p[x0] & 0xFFFFFF);
            const bool key = (s[x0] & 0xFFFFFF) == kKeyColor;
            kept += object ? 1 : 0;
            keyed += key && !object ? 1 : 0;
            other += !object && !key ? 1 : 0;
            const bool inside = t[x0] >= 128;
            truthCount += inside ? 1 : 0;
            both += object && inside ? 1 : 0;
            either += object || inside ? 1 : 0;
            objectSeeds += m[x0] == 1 ? 1 : 0;
            objectSeedsKept += m[x0] == 1 && object ? 1 : 0;
            backgroundSeeds += m[x0] == 2 ? 1 : 0;
            backgroundSeedsKeyed += m[x0] == 2 && key ? 1 : 0;
        }
    }
    const double total = double(photo.width()) * photo.height();
    const double iou = either > 0 ? double(both) / double(either) : 0.0;
    std::printf("cutout: photo at %.1f,%.1f scale %.4f (mean error %.1f); %d strokes painted at %.1f s, "
                "separated at %.1f s, saved at %.1f s; kept %.4f, key colour "
                "%.4f, other %.5f, truth %.4f, seeds right %.5f / %.5f, IoU %.4f\n",
                placement->Origin.x(), placement->Origin.y(), placement->Scale, placement->Error, strokeCount,
                paintedAt / 1000.0, separatedAt / 1000.0, savedAt / 1000.0, kept / total, keyed / total,
                other / total, truthCount / total,
                double(objectSeedsKept) / std::max<std::int64_t>(objectSeeds, 1),
                double(backgroundSeedsKeyed) / std::max<std::int64_t>(backgroundSeeds, 1), iou);
    RecordProperty("IoU", QString::number(iou, 'f', 4).toStdString());
    // What was painted is decided by the painting; the few seed pixels a horizontal run's rounded ends
    // miss are left to the segmentation.
    EXPECT_GE(objectSeedsKept, objectSeeds * 995 / 1000) << "object strokes lost to the background";
    EXPECT_GE(backgroundSeedsKeyed, backgroundSeeds * 995 / 1000) << "background strokes kept as object";
    EXPECT_LT(other, total * 0.002) << "pixels neither of the photo nor of the background colour";
    EXPECT_GT(keyed, total * 0.5) << "the background did not take the chosen colour";
    EXPECT_GT(iou, 0.93);
}

} // namespace

#else

#include <gtest/gtest.h>

TEST(CutoutTest, SeparatedObjectKeepsItsPixelsAndTheBackgroundTakesTheChosenColour)
{
    GTEST_SKIP() << "built without XTest";
}

#endif
