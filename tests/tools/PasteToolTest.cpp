// The paste tool: its placement rules pinned at their worked values, and through real pointer input an
// imported object placed by dragging and committed as one step that changes only the placement, the
// grid in name order whatever order the files came in, Delete with its question, and the script words.

#include "tools/paste/PasteTool.h"
#include "imaging/PasteRender.h"
#include "tools/SeparationToolTestSupport.h"
#include "tools/ToolTestSupport.h"
#include "tools/paste/PasteFrame.h"

#include <QFile>
#include <QImage>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

using namespace tooltest;

TEST(PasteGeometry, WorkedValues)
{
    // Dragging from (100, 100) to (40, 160) mirrors horizontally only.
    EXPECT_EQ(DrawFlips({100, 100}, {40, 160}), (TPasteFlips{true, false}));
    // Lock aspect: 200 x 100 into a dragged 100 x 100 from the top-left gives 100 x 50.
    EXPECT_EQ(FitToAspect({10, 10, 110, 110}, 200, 100, {10, 10}), (TQpRect{10, 10, 110, 60}));
    // From the left-middle handle the anchor is the right edge, which stays.
    EXPECT_EQ(FitToAspect({0, 0, 150, 100}, 100, 100, {150, 0}), (TQpRect{50, 0, 150, 100}));
    // 150/100 against 100/100 compared as real numbers: 3 x 2 into 100 x 100 is 100 x 67 (66.67 rounded).
    EXPECT_EQ(FitToAspect({0, 0, 100, 100}, 3, 2, {0, 0}), (TQpRect{0, 0, 100, 67}));
    EXPECT_EQ(PasteAngle(30, true, false), 330);
    EXPECT_EQ(PasteAngle(30, true, true), 30);
    // Handles sit on the last pixel, unlike the crop's.
    EXPECT_EQ(PasteHandlePoint({10, 10, 50, 30}, 7), QPoint(49, 29));
    EXPECT_EQ(PasteHitCode({10, 10, 50, 30}, QPoint(53, 33)), 7);
    EXPECT_EQ(PasteHitCode({10, 10, 50, 30}, QPoint(30, 20)), 3);
    EXPECT_EQ(PasteHitCode({10, 10, 50, 30}, QPoint(80, 20)), 0);
    // The left-middle handle dragged past the right edge: normalised, and the object flips.
    const TQpRect dragged = DragPlacement({10, 10, 50, 30}, 10, 60, 0);
    EXPECT_EQ(dragged, (TQpRect{50, 10, 70, 30}));
    EXPECT_EQ(DragFlips({}, 10, {10, 10, 50, 30}, dragged), (TPasteFlips{true, false}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"photo.png", "photo-1.png"})
        QFile(dir.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    EXPECT_EQ(SuggestedExportName(dir.filePath(QStringLiteral("photo.jpg"))),
              dir.filePath(QStringLiteral("photo-2.png")));
}

// A 40 x 20 object: red with a soft left edge (alpha 0 .. 255 over the first 8 columns).
QImage ObjectPicture()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgba(220, 30, 40, x < 8 ? x * 255 / 8 : 255));
    return image;
}

class PasteToolTest : public TToolTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        TToolTest::SetUp();
    }
    void TearDown() override
    {
        TToolTest::TearDown();
        if (m_hadData)
            qputenv("XDG_DATA_HOME", m_oldData);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    void CreateModules() override { AddTool(Tool); }
    fs::path Collection() const
    {
        return fs::path(QFile::encodeName(m_data.path()).toStdString()) / "Velmora";
    }
    QString ImportFile()
    {
        const QString path = TempPath(QStringLiteral("object.png"));
        ObjectPicture().save(path, "PNG");
        return path;
    }
    TQpGraphicsDocument& Document() const { return *Editor->ActiveGraphicsDocument(); }
    TQpPasteFrame& Frame() const { return *Tool->Frame(); }
    TQpPasteTool* Tool = nullptr;

private:
    QTemporaryDir m_data;
    QByteArray m_oldData;
    bool m_hadData = false;
};

TEST_F(PasteToolTest, AnImportedObjectPlacedByDraggingIsOneStepThatChangesOnlyItsPlacement)
{
    ASSERT_TRUE(Tool->ImportObject(ImportFile()));
    EXPECT_TRUE(fs::exists(Collection() / "000001.tmb"));
    EXPECT_TRUE(fs::exists(Collection() / "000001.png"));
    ASSERT_EQ(Tool->Collection().Count(), 1);
    EXPECT_EQ(Tool->Object().Width(), 40);

    TQpGraphicsView* view = OpenImage(TestImage(200, 150, 0x102030));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();

    // Dragged leftwards: the object lies mirrored, its soft edge on the right.
    Press(view, {100, 40});
    Move(view, {80, 50}, Qt::LeftButton);
    Move(view, {60, 60}, Qt::LeftButton);
    Release(view, {60, 60});
    ASSERT_EQ(Tool->ActiveControl()->State(), TQpPasteToolControl::kPlaced);
    EXPECT_EQ(Tool->ActiveControl()->Placement(), (TQpRect{60, 40, 100, 60}));
    EXPECT_TRUE(Tool->Object().FlipX());
    EXPECT_FALSE(Tool->Object().FlipY());
    Press(view, {150, 120});
    Release(view, {150, 120});
    EXPECT_EQ(Tool->ActiveControl()->State(), TQpPasteToolControl::kIdle);
    EXPECT_EQ(Document().History().Position(), steps + 1);

    const TQpPixels& pixels = *Document().CurrentPixels();
    EXPECT_EQ(PixelAt(pixels, 70, 50), 0xDC1E28u) << "the opaque part is the object's colour";
    const std::uint32_t soft = PixelAt(pixels, 98, 50);
    EXPECT_GT(soft >> 16, 0x10u) << "the soft edge blends";
    EXPECT_LT(soft >> 16, 0xDCu);
    const auto after = Snapshot(pixels);
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
            if (x >= 60 && x < 100 && y >= 40 && y < 60)
                continue;
            const std::size_t at = (static_cast<std::size_t>(y) * pixels.Width + x) * 3;
            ASSERT_EQ(std::memcmp(&after[at], &before[at], 3), 0) << x << "," << y;
        }
    // No undo while another placement waits: it refers to the image as it is.
    EXPECT_TRUE(Editor->CanUndo());
    Drag(view, {{10, 10}, {30, 30}});
    EXPECT_FALSE(Editor->CanUndo());
    Key(view, Qt::Key_Escape);
    EXPECT_TRUE(Editor->CanUndo());
    Editor->Undo();
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
}

TEST_F(PasteToolTest, EscapeAndATinyRectangleLeaveTheImageAndHistoryAlone)
{
    ASSERT_TRUE(Tool->ImportObject(ImportFile()));
    TQpGraphicsView* view = OpenImage(TestImage(120, 90));
    ASSERT_NE(view, nullptr);
    Editor->SetActiveTool(Tool);
    const auto before = Snapshot(*Document().CurrentPixels());
    const std::size_t steps = Document().History().Position();
    Drag(view, {{10, 10}, {50, 40}});
    // The preview is drawn over the view, never into the photo.
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    const QImage shown = RenderView(view);
    EXPECT_EQ(shown.pixel(ToClient(view, {40, 25})), qRgb(220, 30, 40));
    Key(view, Qt::Key_Escape);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    Drag(view, {{10, 10}, {11, 10}});
    EXPECT_EQ(Tool->ActiveControl()->State(), TQpPasteToolControl::kIdle);
    EXPECT_EQ(Snapshot(*Document().CurrentPixels()), before);
    EXPECT_EQ(Document().History().Position(), steps);
    EXPECT_FALSE(Editor->ToolLocked());
}

TEST_F(PasteToolTest, TheGridListsItemsInNameOrderAndDeleteAsksFirst)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Tool->ImportObject(ImportFile()));
    // A damaged thumbnail and a non-item name beside the items.
    {
        std::ofstream(Collection() / "000009.tmb", std::ios::binary) << "w";
    }
    {
        std::ofstream(Collection() / "abcdef.tmb", std::ios::binary) << "x";
    }
    Tool->LoadCollection();
    // Ordinal order, whatever order the folder lists them in.
    ASSERT_EQ(Tool->Collection().Count(), 5);
    EXPECT_EQ(Tool->Collection().Name(0), "000001");
    EXPECT_EQ(Tool->Collection().Name(3), "000009");
    EXPECT_EQ(Tool->Collection().Name(4), "abcdef");
    EXPECT_EQ(Frame().DrawGrid->rowCount(), 2);
    EXPECT_EQ(Tool->Collection().PixelAt(3, 71, 71), 0u) << "a short file draws black";

    Frame().DrawGrid->setCurrentCell(0, 1);
    EXPECT_EQ(Tool->Collection().Current(), 1);
    Tool->SelectPrevious();
    Tool->SelectPrevious();
    EXPECT_EQ(Tool->Collection().Current(), 0) << "nothing before the first cell";
    Frame().DrawGrid->setCurrentCell(1, 2);
    EXPECT_EQ(Tool->Collection().Current(), 0) << "a cell past the last item keeps the current one";
    EXPECT_EQ(Frame().DrawGrid->currentColumn(), 0);

    Answers.push_back(framework::kIdNo);
    Tool->DeleteButtonClick();
    EXPECT_EQ(Tool->Collection().Count(), 5);
    EXPECT_TRUE(fs::exists(Collection() / "000001.png"));
    Tool->DeleteButtonClick();
    EXPECT_EQ(Tool->Collection().Count(), 4);
    EXPECT_FALSE(fs::exists(Collection() / "000001.png"));
    EXPECT_FALSE(fs::exists(Collection() / "000001.tmb"));

    // The script word deletes without asking and with no item does nothing.
    const std::size_t questions = Messages.size();
    for (int i = 0; i < 5; ++i) {
        bool handled = false;
        Tool->DemoCommand(nullptr, QStringLiteral("PASTEDELETE"), handled, nullptr, TQpDemoParams{});
        EXPECT_TRUE(handled);
    }
    EXPECT_EQ(Tool->Collection().Count(), 0);
    EXPECT_EQ(Tool->Object().Pixel(Tool->Object().Width() / 2, Tool->Object().Height() / 2).first, 0)
        << "the object is cleared to transparent";
    EXPECT_EQ(Messages.size(), questions);
}

TEST_F(PasteToolTest, ScriptWordsAndTheExportedObject)
{
    ASSERT_TRUE(Tool->ImportObject(ImportFile()));
    const auto word = [this](const char* name, std::optional<double> value) {
        TQpDemoParams params;
        if (value)
            params.push_back({QString::number(*value), true, *value});
        bool handled = false;
        Tool->DemoCommand(nullptr, QString::fromLatin1(name), handled, nullptr, params);
        return handled;
    };
    EXPECT_TRUE(word("PASTEROTATION", 400));
    EXPECT_EQ(Tool->Rotation(), 359);
    EXPECT_EQ(Frame().RotationTrackBar->value(), 359);
    EXPECT_TRUE(word("PASTELOCKON", std::nullopt));
    EXPECT_TRUE(Tool->LockAspect());
    EXPECT_TRUE(Frame().LockAspectTBXButton->isChecked());
    EXPECT_TRUE(word("PASTELOCKOFF", std::nullopt));
    EXPECT_FALSE(Tool->LockAspect());

    // The rotation and the lock are kept in the settings file.
    Tool->SetRotation(45);
    Tool->SetLockAspect(true);
    Application().SaveAllSettings();
    Tool->SetRotation(0);
    Tool->SetLockAspect(false);
    Application().LoadAllSettings();
    EXPECT_EQ(Tool->Rotation(), 45);
    EXPECT_TRUE(Tool->LockAspect());

    // A file that is no PNG adds nothing and leaves no files of a half item behind.
    const QString broken = TempPath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n not really");
    }
    EXPECT_FALSE(Tool->ImportObject(broken));
    EXPECT_EQ(Tool->Collection().Count(), 1);
    EXPECT_FALSE(fs::exists(Collection() / "000002.tmb"));
    EXPECT_FALSE(fs::exists(Collection() / "000002.png"));

    const QString exported = TempPath(QStringLiteral("exported.png"));
    ASSERT_TRUE(Tool->ExportObject(exported));
    QImage image(exported);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.size(), QSize(40, 20));
    EXPECT_EQ(qAlpha(image.pixel(0, 5)), 0);
    EXPECT_EQ(image.pixel(20, 5), qRgba(220, 30, 40, 255));
}

// Store in the separation tool hands the new item to the paste tool, which is built apart from it.
class StoreToPasteTest : public septest::SeparationToolTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        septest::SeparationToolTest::SetUp();
    }
    void TearDown() override
    {
        septest::SeparationToolTest::TearDown();
        qunsetenv("XDG_DATA_HOME");
    }
    void CreateModules() override
    {
        septest::SeparationToolTest::CreateModules();
        AddTool(Paste);
    }
    TQpPasteTool* Paste = nullptr;

private:
    QTemporaryDir m_data;
};

TEST_F(StoreToPasteTest, AStoredObjectBecomesThePasteToolsCurrentObject)
{
    TQpGraphicsView* view = Open(septest::DiscImage(60, 20));
    ASSERT_NE(view, nullptr);
    MarkObjectAndBackground(view, 5, Row(30, 25, 35), Row(4, 5, 55));
    Click("SeparateTBXButton");
    Click("RegimeEffectTBXButton");
    ASSERT_EQ(Paste->Collection().Count(), 0);
    Click("StoreTBXButton");
    ASSERT_EQ(Paste->Collection().Count(), 1);
    EXPECT_EQ(Paste->Collection().CurrentName(), "000001");
    EXPECT_EQ(Paste->Collection().CurrentKind(), 1);
    EXPECT_GT(Paste->Object().Width(), 30);
    EXPECT_LT(Paste->Object().Width(), 60) << "the object's bounding rectangle, not the photo";
}

} // namespace
