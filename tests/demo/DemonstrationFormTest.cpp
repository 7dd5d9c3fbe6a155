/*
 * Exercises the demonstration list window and the module around it against a temporary folder of
 * scripts. Fill reads every .dsc file whatever the letter case of its extension, sorts the entries
 * by title and preselects a remembered index. DemoListPicture makes a framed square thumbnail. The
 * module runs the modal list and starts the chosen script through its player, and it keeps
 * ShowAtStartup through the SDF writer and reader.
 */
#include "../support/QtApplication.h"
#include "ModalPress.h"
#include "StillPointer.h"
#include "core/QpSDF.h"
#include "demo/QpDemonstrationForm.h"
#include "demo/QpDemonstrationModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// ASSERT_TRUE in this helper only returns from it, so a failed open still lets the test go on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DemonstrationForm : public testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_dir.isValid());
        // Two equal titles, a title in other letter case, one without a title, one no script.
        WriteFile(Path("b.dsc"), "[Info]\nTitle=Same\n[Script]\nPause 2\n");
        WriteFile(Path("A.DSC"), "[Info]\nTitle=Same\n[Script]\nPause 1\n");
        WriteFile(Path("c.dsc"), "[Info]\nTitle=alpha\n");
        // With no Info title this file is listed under its base name e; d.txt is skipped for its
        // extension, leaving four entries.
        WriteFile(Path("e.Dsc"), "[Script]\n");
        WriteFile(Path("d.txt"), "[Info]\nTitle=Aardvark\n");
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Folder() const { return m_dir.path() + QLatin1Char('/'); }

    QTemporaryDir m_dir;
};

TEST_F(DemonstrationForm, ListsScriptsByTitleAndKeepsFileOrderForEqualTitles)
{
    TQpDemonstrationForm form;
    ASSERT_TRUE(form.Fill(Folder(), 2, false));
    ASSERT_EQ(form.Count(), 4);
    const QStringList captions = {form.Caption(0), form.Caption(1), form.Caption(2), form.Caption(3)};
    // Titles sort ignoring letter case: alpha, e, then the two Same entries.
    EXPECT_EQ(captions, QStringList({"alpha", "e", "Same", "Same"}));
    // The index 2 given to Fill selects the third entry, and the bool given to Fill sets the check
    // box.
    EXPECT_EQ(form.SelectedIndex(), 2);
    EXPECT_EQ(form.ChosenScript()->Commands(), QStringList({"Pause 1"})); // A.DSC before b.dsc
    form.DemoListView->setCurrentRow(3);
    EXPECT_EQ(form.ChosenScript()->Commands(), QStringList({"Pause 2"}));
    EXPECT_TRUE(form.StartButton->isEnabled());
    EXPECT_FALSE(form.ShowAtStartupCheckBox->isChecked());

    // A remembered index beyond the list preselects the last entry.
    ASSERT_TRUE(form.Fill(Folder(), 9, true));
    EXPECT_EQ(form.SelectedIndex(), 3);
    EXPECT_TRUE(form.ShowAtStartupCheckBox->isChecked());

    TQpDemonstrationForm empty;
    // A folder that does not exist still fills, with no entries, no chosen script and Start
    // disabled.
    ASSERT_TRUE(empty.Fill(Path("none"), 0, true));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.ChosenScript(), nullptr);
    EXPECT_FALSE(empty.StartButton->isEnabled());
}

TEST(DemoListPicture, FitsCentresAndFrames)
{
    TestApplication();
    struct TCase
    {
        QSize Size;
        QRect Covered; // where the picture lands inside the frame
    };
    const TCase cases[] = {
        {{128, 64}, {0, 16, 64, 32}}, // wide: full width
        {{10, 20}, {16, 0, 32, 64}},  // narrow and small: scaled up to full height
        {{64, 64}, {0, 0, 64, 64}},
    };
    for (const TCase& c : cases) {
        QImage red(c.Size, QImage::Format_RGB32);
        red.fill(Qt::red);
        // The picture is scaled to fit the square with its sides in proportion and centred on
        // white: 128x64 becomes 64x32 at y 16 and 10x20 becomes 32x64 at x 16. A one-pixel frame
        // is drawn over the outer edge.
        const QImage picture = DemoListPicture(red);
        ASSERT_EQ(picture.size(), QSize(kDemoPictureSide, kDemoPictureSide));
        for (int y = 0; y < kDemoPictureSide; ++y)
            for (int x = 0; x < kDemoPictureSide; ++x) {
                const bool border =
                    x == 0 || y == 0 || x == kDemoPictureSide - 1 || y == kDemoPictureSide - 1;
                const QRgb expected = border                     ? kDemoPictureFrame
                                      : c.Covered.contains(x, y) ? qRgb(255, 0, 0)
                                                                 : qRgb(255, 255, 255);
                // Only the low 24 bits are compared, so alpha plays no part.
                ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFF, expected & 0xFFFFFF)
                    << c.Size.width() << "x" << c.Size.height() << " at " << x << "," << y;
            }
    }
    const QImage fallback = DemoListPicture(QImage());
    EXPECT_EQ(fallback.size(), QSize(kDemoPictureSide, kDemoPictureSide));
    // An empty image still gives a framed square.
    EXPECT_EQ(fallback.pixel(0, 0) & 0xFFFFFF, kDemoPictureFrame);
}

TEST_F(DemonstrationForm, IndexAdvancesWhenTheStartIsRefusedAndStopsAtTheLast)
{
    TQpDemonstrationModule module(std::make_unique<TStillPointer>());
    module.DemoFolder = Folder();
    int starts = 0;
    // Every start is cancelled, so the list logic runs without a playback.
    module.Player().OnStarting = [&starts](TQpDemoPlayback&, bool& cancel) {
        ++starts;
        cancel = true;
    };

    PressInWindow("StartButton");
    module.ShowDemonstrations();
    EXPECT_EQ(starts, 1);
    // A refused start sets SelectedIndex to 1 and ReopenList to true.
    EXPECT_EQ(module.SelectedIndex, 1);
    EXPECT_TRUE(module.ReopenList);
    EXPECT_FALSE(module.Player().IsPlaying());

    module.SelectedIndex = 3;
    PressInWindow("StartButton");
    module.ShowDemonstrations();
    // From 3, the last of four entries, a refused start still sets the index to 4.
    EXPECT_EQ(module.SelectedIndex, 4);
    // Closing without a start keeps the preselected entry, the last one.
    PressInWindow("CloseButton");
    module.ShowDemonstrations();
    // Index 4 lies beyond the list, so the last entry is preselected, and closing keeps that 3; a
    // close starts nothing.
    EXPECT_EQ(module.SelectedIndex, 3);
    EXPECT_EQ(starts, 2);

    // The check box counts at once, whatever button closes the window.
    module.ShowAtStartup = true;
    // The timer fires inside the modal list's event loop; ticking the check box changes
    // ShowAtStartup even though the window is then closed, not started.
    QTimer::singleShot(0, [] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        window->findChild<QCheckBox*>(QStringLiteral("ShowAtStartupCheckBox"))->click();
        window->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });
    module.ShowDemonstrations();
    EXPECT_FALSE(module.ShowAtStartup);
}

TEST(DemonstrationSettings, ShowAtStartupIsKeptAndOnWithoutSettings)
{
    for (const bool show : {false, true}) {
        std::stringstream stream;
        {
            TQpDemonstrationModule saved(std::make_unique<TStillPointer>());
            saved.ShowAtStartup = show;
            TQpSDFWriter writer(stream);
            // The module and the writer go out of scope before the stream is read.
            saved.SaveSettings(writer);
        }
        TQpDemonstrationModule loaded(std::make_unique<TStillPointer>());
        TQpSDFReader reader(stream);
        loaded.LoadSettings(reader);
        EXPECT_EQ(loaded.ShowAtStartup, show);
    }
    TQpDemonstrationModule fresh(std::make_unique<TStillPointer>());
    TQpSDFReader nothing;
    fresh.LoadSettings(nothing);
    // An empty reader leaves ShowAtStartup at its default, true.
    EXPECT_TRUE(fresh.ShowAtStartup);
}

} // namespace
