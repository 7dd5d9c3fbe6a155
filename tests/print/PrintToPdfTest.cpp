/*
 * Prints a red 300 x 200 picture at 100 dpi through the graphics print form into an A4 PDF, then
 * checks the file with the poppler command-line tools. SetUp builds an application with the
 * graphics editor and print module, opens the picture, sets its resolution and sends the printer
 * to PDF with 10 mm left and top and 20 mm right and bottom margins. Message boxes are hooked, so
 * tests read their texts and choose the answer. PrintAndCheck compares the rendered red area with
 * the form's layout, which is in hundredths of a millimetre. Tests are skipped without pdftoppm
 * and pdfinfo.
 */
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "framework/MainForm.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "print/QpGraphicsPrintForm.h"
#include "print/QpGraphicsPrintModule.h"
#include "print/QpPrinter.h"
#include "support/QtApplication.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// At 72 dpi one raster pixel is one PDF point, so A4 renders as 595 x 842 pixels.
constexpr int kRasterDpi = 72;

// The bounding box of the red pixels of the PDF's first page rendered by pdftoppm.
QRect RedBounds(const QString& pdf, const QString& folder, QSize* pageSize)
{
    // Returns an empty rectangle, leaving pageSize untouched, when pdftoppm fails or takes over 20
    // seconds. -singlefile names the output page.png with no page number. The colour thresholds
    // let nearly pure red edge pixels count.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(kRasterDpi), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, folder + QStringLiteral("/page")});
    if (!render.waitForFinished(20000) || render.exitCode() != 0)
        return {};
    const QImage page(folder + QStringLiteral("/page.png"));
    *pageSize = page.size();
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

QString PdfInfo(const QString& pdf)
{
    // A failing pdfinfo gives empty text, which then fails the contains checks.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(20000);
    return QString::fromUtf8(info.readAllStandardOutput());
}

// HiMetric to pixels of the rendered page.
double ToRaster(int hiMetric)
{
    // For example, 7620 hundredths of a millimetre is 3 inches, which is 216 pixels.
    return hiMetric / 2540.0 * kRasterDpi;
}

class PrintToPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        // GTEST_SKIP in SetUp skips the test body as well.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        ASSERT_TRUE(m_dir.isValid());
        // The hook returns the current Answer, so a test can set the reply before it triggers a
        // question.
        framework::SetMessageBoxHook([this](const QString& text, const QString&, int) {
            Messages.push_back(text);
            return Answer;
        });
        m_application = std::make_unique<TQpApplication>();
        // The settings file lies in the temporary folder, so no user settings are read or written.
        m_application->SetSettingsFileName(m_dir.filePath(QStringLiteral("Velmora.cfg")));
        TQpGraphicsEditor* editor = nullptr;
        m_application->CreateModule(editor);
        TQpGraphicsPrintModule* print = nullptr;
        m_application->CreateModule(print);
        m_application->LoadAllSettings();

        // A red 300 x 200 picture at 100 dpi: 76.2 x 50.8 mm.
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        const QString path = m_dir.filePath(QStringLiteral("red.png"));
        ASSERT_TRUE(image.save(path));
        TQpDocument* document = nullptr;
        ASSERT_TRUE(editor->OpenFile(path, document, false));
        Document = editor->ActiveGraphicsDocument();
        ASSERT_NE(Document, nullptr);
        // At 100 dpi the natural size is 3 x 2 inches, which is 7620 x 5080 hundredths of a
        // millimetre.
        Document->Metadata().HorizontalResolution = 100;
        Document->Metadata().VerticalResolution = 100;

        QPrinter& printer = print->Printer().Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(10, 10, 20, 20), QPageLayout::Millimeter));
        // Idle lets the menu items update their state before the enabled check.
        m_application->Idle();
        EXPECT_TRUE(print->PrintMenuItem->isEnabled());
    }
    void TearDown() override
    {
        // Components are destroyed before the application goes away. The hook is then cleared so
        // no later test calls a lambda holding this fixture.
        if (m_application)
            m_application->DestroyComponents();
        m_application.reset();
        framework::SetMessageBoxHook({});
    }

    // Prints through the form and checks the page and the picture's place on it against the form.
    void PrintAndCheck(TQpGraphicsPrintForm& form, const QString& name)
    {
        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        // Each call sets its own output file, so every print writes a separate PDF.
        QpGraphicsPrintModule->Printer().Printer().setOutputFileName(pdf);
        ASSERT_TRUE(form.PrintCommand());
        // The job is titled with the document's name; Qt writes the A4 page in whole points.
        const QString info = PdfInfo(pdf);
        EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("Title:           red.png"))) << info.toStdString();
        QSize page;
        const QRect red = RedBounds(pdf, m_dir.path(), &page);
        EXPECT_EQ(page, QSize(595, 842));
        const TQpPrintLayout& layout = form.Layout();
        // The 1.5 pixel tolerance allows for rounding between hundredths of a millimetre and
        // raster pixels.
        EXPECT_NEAR(red.left(), ToRaster(layout.Left), 1.5);
        EXPECT_NEAR(red.top(), ToRaster(layout.Top), 1.5);
        EXPECT_NEAR(red.width(), ToRaster(layout.Width), 1.5);
        EXPECT_NEAR(red.height(), ToRaster(layout.Height), 1.5);
    }

    TQpGraphicsDocument* Document = nullptr;
    std::vector<QString> Messages;
    // Yes is the default reply to any question.
    int Answer = framework::kIdYes;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TQpApplication> m_application;
};

TEST_F(PrintToPdfTest, CentredAtItsNaturalSize)
{
    TQpGraphicsPrintForm form(*Document, QpGraphicsPrintModule->Printer());
    const TQpPrintLayout& layout = form.Layout();
    EXPECT_EQ(layout.Width, 7620);
    EXPECT_EQ(layout.Height, 5080);
    // Centred on the page: left (21000 − 7620) / 2 = 6690 and top (29700 − 5080) / 2 = 12310. The
    // position edits stay disabled while centring is on.
    EXPECT_EQ(layout.Left, (21000 - 7620) / 2);
    EXPECT_EQ(layout.Top, (29700 - 5080) / 2);
    EXPECT_FALSE(form.LeftEdit->isEnabled());
    PrintAndCheck(form, QStringLiteral("centred"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(PrintToPdfTest, FittedToThePrintableArea)
{
    TQpGraphicsPrintForm form(*Document, QpGraphicsPrintModule->Printer());
    form.ScaleToFitCheckBox->setChecked(true);
    EXPECT_FALSE(form.WidthEdit->isEnabled());
    EXPECT_FALSE(form.CenterImageCheckBox->isEnabled());
    const TQpPrintLayout& layout = form.Layout();
    // The 20 mm margins on both sides: 170 mm wide.
    EXPECT_EQ(layout.Width, 17000);
    EXPECT_EQ(layout.Height, 11333);
    EXPECT_EQ(layout.Left, 2000);
    PrintAndCheck(form, QStringLiteral("fitted"));
}

TEST_F(PrintToPdfTest, AGivenScaleAndPositionAndTheOutOfPageQuestion)
{
    TQpGraphicsPrintForm form(*Document, QpGraphicsPrintModule->Printer());
    form.ScaleEdit->setText(QStringLiteral("150%"));
    // 150 % of the natural 7620 x 5080 gives 11430 x 7620.
    EXPECT_EQ(form.Layout().Width, 11430);
    EXPECT_EQ(form.Layout().Height, 7620);
    // Still centred: the new size is placed in the middle again.
    EXPECT_EQ(form.Layout().Left, (21000 - 11430) / 2);
    EXPECT_EQ(form.Layout().Top, (29700 - 7620) / 2);
    form.CenterImageCheckBox->setChecked(false);
    // Index 0 of the unit boxes is the millimetre, so 30 and 40 put the picture at 3000 and 4000.
    form.LeftUnitsComboBox->setCurrentIndex(0);
    form.TopUnitsComboBox->setCurrentIndex(0);
    form.LeftEdit->setText(QStringLiteral("30"));
    form.TopEdit->setText(QStringLiteral("40"));
    // The width edit shows 11430 as 11.43 in the default locale's notation.
    EXPECT_EQ(form.WidthEdit->text(), QLocale().toString(11.43));
    PrintAndCheck(form, QStringLiteral("scaled"));

    // Half off the page: No moves it to the printable corner and prints nothing.
    TQpGraphicsPrintForm second(*Document, QpGraphicsPrintModule->Printer());
    second.CenterImageCheckBox->setChecked(false);
    second.LeftUnitsComboBox->setCurrentIndex(0);
    second.LeftEdit->setText(QStringLiteral("-30"));
    // Left −30 mm puts the picture half off the page. With No, nothing prints and the position
    // moves to the printable corner of 10 mm by 10 mm, which the edit then shows.
    Answer = framework::kIdNo;
    EXPECT_FALSE(second.PrintCommand());
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(second.Layout().Left, 1000);
    EXPECT_EQ(second.Layout().Top, 1000);
    EXPECT_EQ(second.LeftEdit->text(), QStringLiteral("10"));

    // A PDF file that cannot be written is reported and the form stays open.
    QpGraphicsPrintModule->Printer().Printer().setOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
    EXPECT_FALSE(second.PrintCommand());
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_TRUE(Messages[1].startsWith(QStringLiteral("The picture could not be printed")))
        << Messages[1].toStdString();
    EXPECT_EQ(second.result(), 0);
}

} // namespace
