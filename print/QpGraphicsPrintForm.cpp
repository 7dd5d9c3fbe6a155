/*
 * Runs the print dialog for the document's current image. The form keeps a TQpPrintLayout in
 * HiMetric. The edits show its fields in the units picked beside them, typing feeds parsed values
 * back into it, and the checkboxes and printer dialogs recompute it through ApplyOptions. Each
 * programmatic setText is wrapped in m_updating, so the textChanged handler ignores text the form
 * writes itself. Printing maps the layout through the printer's map mode, warns when the image
 * leaves the page, and paints through PrintBitmap.
 */
#include "print/QpGraphicsPrintForm.h"

#include "documents/QpGraphicsDocument.h"
#include "framework/Localizer.h"
#include "framework/MessageBox.h"
#include "print/QpPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The unit all four lists start with: centimetres where the user measures in metric, else inches.
int InitialUnit()
{
    // Index 1 is centimetres and 2 is inches, in the unit lists' order used by UnitToHiMetric.
    return QLocale().measurementSystem() == QLocale::MetricSystem ? 1 : 2;
}

// A PDF file for a machine without printers: the document's name in the documents folder, never over
// an existing file.
QString PdfFileFor(const QString& documentName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString base = QFileInfo(documentName).completeBaseName();
    QString name = QDir(folder).filePath(base + QStringLiteral(".pdf"));
    // If "Photo.pdf" exists, "Photo (2).pdf" is tried next, and so on while the number stays below
    // 1000.
    for (int n = 2; QFileInfo::exists(name) && n < 1000; ++n)
        name = QDir(folder).filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    return name;
}

} // namespace

bool PrintBitmap(TQpPrinter& printer, TQpLTBitmap& image, const QRect& deviceRect, const QString& title)
{
    printer.Printer().setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer.Printer()))
        return false;
    // The rectangle is passed as left, top, right, bottom, with right = left + width.
    const bool painted = image.Print(painter, TQpRect{deviceRect.left(), deviceRect.top(),
                                                      deviceRect.left() + deviceRect.width(),
                                                      deviceRect.top() + deviceRect.height()});
    // end() is called even when painting failed. The result is true only if both succeeded.
    return painter.end() && painted;
}

TQpGraphicsPrintForm::TQpGraphicsPrintForm(TQpGraphicsDocument& document, TQpPrinter& printer,
                                           QWidget* parent)
    : TQpFormOf<QDialog>(false, parent), m_document(document), m_printer(printer)
{
    setObjectName(QStringLiteral("PrintForm"));
    QPrinter& qprinter = m_printer.Printer();
    // A PDF output with no file yet gets one named after the document, which ShowPrinter then
    // shows.
    if (qprinter.outputFormat() == QPrinter::PdfFormat && qprinter.outputFileName().isEmpty())
        qprinter.setOutputFileName(PdfFileFor(m_document.DisplayName()));

    auto* layout = new QVBoxLayout(this);
    auto* printerRow = new QHBoxLayout;
    PrinterLabel = new QLabel(this);
    PrinterButton = new QPushButton(this);
    printerRow->addWidget(PrinterLabel, 1);
    PageSetupButton = new QPushButton(this);
    printerRow->addWidget(PrinterButton);
    printerRow->addWidget(PageSetupButton);
    layout->addLayout(printerRow);

    PositionGroup = new QGroupBox(this);
    auto* grid = new QGridLayout(PositionGroup);
    // Installing the form as event filter routes each edit's key presses and focus loss through
    // eventFilter.
    auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(PositionGroup);
        edit->setObjectName(QLatin1String(name));
        edit->installEventFilter(this);
        return edit;
    };
    // The four items stay blank until Localize names them. Their order has to match the unit
    // indices of UnitToHiMetric.
    auto makeUnits = [this](const char* name) {
        auto* box = new QComboBox(PositionGroup);
        box->setObjectName(QLatin1String(name));
        for (int i = 0; i < 4; ++i)
            box->addItem(QString());
        box->setCurrentIndex(InitialUnit());
        return box;
    };
    LeftLabel = new QLabel(PositionGroup);
    TopLabel = new QLabel(PositionGroup);
    ScaleLabel = new QLabel(PositionGroup);
    WidthLabel = new QLabel(PositionGroup);
    HeightLabel = new QLabel(PositionGroup);
    LeftEdit = makeEdit("LeftEdit");
    TopEdit = makeEdit("TopEdit");
    ScaleEdit = makeEdit("ScaleEdit");
    WidthEdit = makeEdit("WidthEdit");
    HeightEdit = makeEdit("HeightEdit");
    LeftUnitsComboBox = makeUnits("LeftUnitsComboBox");
    TopUnitsComboBox = makeUnits("TopUnitsComboBox");
    WidthUnitsComboBox = makeUnits("WidthUnitsComboBox");
    HeightUnitsComboBox = makeUnits("HeightUnitsComboBox");
    // This order is the TField order. eventFilter, EditChanged and ShowField index m_edits by
    // field.
    m_edits = {LeftEdit, TopEdit, ScaleEdit, WidthEdit, HeightEdit};
    const std::array<QLabel*, kFieldCount> labels{LeftLabel, TopLabel, ScaleLabel, WidthLabel, HeightLabel};
    for (int field = 0; field < kFieldCount; ++field) {
        grid->addWidget(labels[field], field, 0);
        grid->addWidget(m_edits[field], field, 1);
        // The scale has no unit box (UnitsOf gives null), so its row has no third column.
        if (QComboBox* units = UnitsOf(static_cast<TField>(field))) {
            grid->addWidget(units, field, 2);
            // Switching a unit only redisplays that field in the new unit. The layout keeps its
            // value.
            QObject::connect(units, &QComboBox::currentIndexChanged, this,
                             [this, field] { ShowField(static_cast<TField>(field)); });
        }
        // textChanged also fires for text the form writes itself; EditChanged skips those through
        // m_updating.
        QObject::connect(m_edits[field], &QLineEdit::textChanged, this,
                         [this, field] { EditChanged(static_cast<TField>(field)); });
    }
    CenterImageCheckBox = new QCheckBox(PositionGroup);
    // Centring is on from the start, so the first ApplyOptions centres the image on the paper.
    CenterImageCheckBox->setChecked(true);
    ScaleToFitCheckBox = new QCheckBox(PositionGroup);
    grid->addWidget(CenterImageCheckBox, kFieldCount, 0, 1, 3);
    grid->addWidget(ScaleToFitCheckBox, kFieldCount + 1, 0, 1, 3);
    layout->addWidget(PositionGroup);

    auto* buttons = new QHBoxLayout;
    PrintButton = new QPushButton(this);
    PrintButton->setDefault(true);
    CancelButton = new QPushButton(this);
    buttons->addStretch(1);
    buttons->addWidget(PrintButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    QObject::connect(CenterImageCheckBox, &QCheckBox::toggled, this, [this] { ApplyOptions(); });
    QObject::connect(ScaleToFitCheckBox, &QCheckBox::toggled, this, [this] { ApplyOptions(); });
    QObject::connect(PrinterButton, &QPushButton::clicked, this, [this] { PrinterCommand(); });
    QObject::connect(PageSetupButton, &QPushButton::clicked, this, [this] { PageSetupCommand(); });
    QObject::connect(PrintButton, &QPushButton::clicked, this, [this] { PrintCommand(); });
    QObject::connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    const TQpGraphicsDocumentProperties& metadata = m_document.Metadata();
    // The printed size starts at the natural size, that is 100%.
    m_layout.SetNaturalSize(m_document.CurrentImage().GetWidth(), m_document.CurrentImage().GetHeight(),
                            metadata.HorizontalResolution, metadata.VerticalResolution);
    m_layout.Width = m_layout.NaturalWidth();
    m_layout.Height = m_layout.NaturalHeight();
    Connect();
    // Fills every edit from the layout and sets which edits are enabled.
    ApplyOptions();
}

TQpGraphicsPrintForm::~TQpGraphicsPrintForm() = default;

// Chooses which keys FilterPrintEditKey lets into the edit and how TidyPrintEdit formats it.
TPrintEditKind TQpGraphicsPrintForm::KindOf(TField field) const
{
    switch (field) {
    case kLeft:
    case kTop:
        return TPrintEditKind::Position;
    case kScale:
        return TPrintEditKind::Scale;
    default:
        return TPrintEditKind::Size;
    }
}

QComboBox* TQpGraphicsPrintForm::UnitsOf(TField field) const
{
    // The null for kScale is why callers test the result before using it.
    const std::array<QComboBox*, kFieldCount> units{LeftUnitsComboBox, TopUnitsComboBox, nullptr,
                                                    WidthUnitsComboBox, HeightUnitsComboBox};
    return units[field];
}

QRect TQpGraphicsPrintForm::DeviceRect() const
{
    const TQpHiMetric map = m_printer.MapMode();
    // Both corners go through the map mode and the size is taken as their difference, not mapped
    // on its own.
    const TQpPoint topLeft = map.SourceToTarget(TQpPoint{m_layout.Left, m_layout.Top});
    const TQpPoint bottomRight =
        map.SourceToTarget(TQpPoint{m_layout.Left + m_layout.Width, m_layout.Top + m_layout.Height});
    return QRect(QPoint(topLeft.X, topLeft.Y), QSize(bottomRight.X - topLeft.X, bottomRight.Y - topLeft.Y));
}

void TQpGraphicsPrintForm::ApplyOptions()
{
    const bool fit = ScaleToFitCheckBox->isChecked();
    // Fitting always centres, so the centring box is forced on. The blocker keeps its toggled
    // signal from re-entering this method.
    if (fit && !CenterImageCheckBox->isChecked()) {
        const QSignalBlocker blocker(CenterImageCheckBox);
        CenterImageCheckBox->setChecked(true);
    }
    // Fitting decides the size, so the size edits are disabled; centring decides the position, so
    // the position edits are disabled.
    CenterImageCheckBox->setEnabled(!fit);
    ScaleEdit->setEnabled(!fit);
    WidthEdit->setEnabled(!fit);
    HeightEdit->setEnabled(!fit);
    WidthUnitsComboBox->setEnabled(!fit);
    HeightUnitsComboBox->setEnabled(!fit);
    const bool centred = CenterImageCheckBox->isChecked();
    LeftEdit->setEnabled(!centred);
    TopEdit->setEnabled(!centred);
    LeftUnitsComboBox->setEnabled(!centred);
    TopUnitsComboBox->setEnabled(!centred);
    // ScaleToFit already centres in the symmetric area, so Centre runs only when the image is not
    // fitted.
    if (fit)
        m_layout.ScaleToFit(m_printer.Page());
    else if (centred)
        m_layout.Centre(m_printer.Page());
    ShowAll();
}

void TQpGraphicsPrintForm::EditChanged(TField field)
{
    if (m_updating)
        return;
    // Text that does not parse, such as an empty edit or a lone "-", leaves the layout as it was.
    const std::optional<double> value = ParsePrintEdit(m_edits[field]->text(), QLocale());
    if (!value)
        return;
    const bool centred = CenterImageCheckBox->isChecked();
    switch (field) {
    // Position changes touch nothing else, so nothing else is redisplayed.
    case kLeft:
        m_layout.SetLeft(UnitToHiMetric(LeftUnitsComboBox->currentIndex(), *value));
        return;
    case kTop:
        m_layout.SetTop(UnitToHiMetric(TopUnitsComboBox->currentIndex(), *value));
        return;
    case kScale:
        // "50" typed in the scale of a 10,160 × 5,080 image gives 5,080 × 2,540.
        m_layout.SetScale(*value / 100.0);
        break;
    case kWidth:
        m_layout.SetWidth(UnitToHiMetric(WidthUnitsComboBox->currentIndex(), *value));
        break;
    case kHeight:
        m_layout.SetHeight(UnitToHiMetric(HeightUnitsComboBox->currentIndex(), *value));
        break;
    default:
        return;
    }
    // With centring on, a new size moves the image so it stays in the middle of the paper.
    if (centred)
        m_layout.Centre(m_printer.Page());
    // The edit being typed in is skipped, so its partial text and cursor are left alone.
    for (TField other : {kLeft, kTop, kScale, kWidth, kHeight})
        if (other != field)
            ShowField(other);
}

void TQpGraphicsPrintForm::ShowField(TField field)
{
    const QLocale locale;
    QString text;
    switch (field) {
    case kLeft:
        text = FormatUnitValue(HiMetricToUnit(LeftUnitsComboBox->currentIndex(), m_layout.Left), locale);
        break;
    case kTop:
        text = FormatUnitValue(HiMetricToUnit(TopUnitsComboBox->currentIndex(), m_layout.Top), locale);
        break;
    case kScale:
        text = FormatScale(m_layout.Scale(), locale);
        break;
    case kWidth:
        text = FormatUnitValue(HiMetricToUnit(WidthUnitsComboBox->currentIndex(), m_layout.Width), locale);
        break;
    case kHeight:
        text = FormatUnitValue(HiMetricToUnit(HeightUnitsComboBox->currentIndex(), m_layout.Height), locale);
        break;
    default:
        return;
    }
    // The guard keeps this setText from reaching EditChanged and re-parsing the formatted text.
    m_updating = true;
    m_edits[field]->setText(text);
    m_updating = false;
}

void TQpGraphicsPrintForm::ShowAll()
{
    for (TField field : {kLeft, kTop, kScale, kWidth, kHeight})
        ShowField(field);
}

void TQpGraphicsPrintForm::ShowPrinter()
{
    QPrinter& printer = m_printer.Printer();
    if (printer.outputFormat() == QPrinter::PdfFormat)
        PrinterLabel->setText(LocalizedString(5010, QStringLiteral("PDF file")) + QStringLiteral(": ") +
                              QDir::toNativeSeparators(printer.outputFileName()));
    else
        PrinterLabel->setText(LocalizedString(524, QStringLiteral("Printer")) + QStringLiteral(": ") +
                              printer.printerName());
}

bool TQpGraphicsPrintForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only the five form edits are filtered. Every other object goes to the base filter.
    const auto found = std::find(m_edits.begin(), m_edits.end(), edit);
    if (!edit || found == m_edits.end())
        return TQpFormOf<QDialog>::eventFilter(watched, event);
    const TField field = static_cast<TField>(found - m_edits.begin());
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Keys without exactly one printable character (arrows, backspace) and Ctrl or Alt
        // shortcuts go to the edit unfiltered.
        if (typed.size() != 1 || typed.front().isNull() || !typed.front().isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const std::optional<QChar> accepted =
            FilterPrintEditKey(KindOf(field), edit->text(), edit->cursorPosition(), typed.front(), QLocale());
        // A substituted character, such as the locale's "," for a typed ".", is inserted here, and
        // the original key is swallowed.
        if (accepted && *accepted != typed.front())
            edit->insert(QString(*accepted));
        // Returning false for an unchanged character lets the edit insert it itself. Refused and
        // substituted keys are consumed.
        return !accepted || *accepted != typed.front();
    }
    if (event->type() == QEvent::FocusOut) {
        // The tidied text does not go back into the layout, so "12," becomes "12" without a new
        // calculation.
        m_updating = true;
        edit->setText(TidyPrintEdit(KindOf(field), edit->text(), QLocale()));
        m_updating = false;
    }
    return false;
}

bool TQpGraphicsPrintForm::PrintCommand()
{
    const QRect device = DeviceRect();
    const QSize page = m_printer.PageSize();
    // The check is made in device units against the printer's page size.
    const bool inside = device.left() >= 0 && device.top() >= 0 &&
                        device.left() + device.width() <= page.width() &&
                        device.top() + device.height() <= page.height();
    if (!inside) {
        const int answer = framework::ShowMessageBox(
            this,
            LocalizedString(761, QStringLiteral("The image does not lie wholly within the printable area of "
                                                "the page. Print it anyway?")),
            windowTitle(), framework::kMbYesNo | framework::kMbIconQuestion);
        // Declining does not print. An image larger than the printable area in either direction is
        // fitted; a smaller one is moved to the area's top-left. The form stays open to show the
        // change.
        if (answer != framework::kIdYes) {
            const TQpPrintPage area = m_printer.Page();
            if (m_layout.Width > area.AreaRight - area.AreaLeft ||
                m_layout.Height > area.AreaBottom - area.AreaTop) {
                m_layout.ScaleToFit(area);
            } else {
                m_layout.Left = area.AreaLeft;
                m_layout.Top = area.AreaTop;
            }
            ShowAll();
            return false;
        }
    }
    return PrintPage();
}

bool TQpGraphicsPrintForm::PrintPage()
{
    // On failure the message names the printer or PDF file from the label, and the form stays
    // open.
    if (!PrintBitmap(m_printer, m_document.CurrentImage(), DeviceRect(), m_document.DisplayName())) {
        framework::ShowMessageBox(this,
                                  LocalizedString(5011, QStringLiteral("The picture could not be printed")) +
                                      QStringLiteral(": ") + PrinterLabel->text(),
                                  windowTitle(), framework::kMbIconStop);
        return false;
    }
    // Only a successful print closes the form.
    accept();
    return true;
}

void TQpGraphicsPrintForm::PrinterCommand()
{
    QPrintDialog dialog(&m_printer.Printer(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ShowPrinter();
    // The chosen printer may have another page, so the layout is recomputed for it.
    ApplyOptions();
}

void TQpGraphicsPrintForm::PageSetupCommand()
{
    QPageSetupDialog dialog(&m_printer.Printer(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A new paper size or orientation changes the page, so centring or fitting is applied again.
    ApplyOptions();
}

void TQpGraphicsPrintForm::Localize()
{
    const QString caption = LocalizedString(21, QStringLiteral("Print"));
    setWindowTitle(caption);
    PrintButton->setText(caption);
    CancelButton->setText(LocalizedString(2, QStringLiteral("Cancel")));
    PrinterButton->setText(LocalizedString(524, QStringLiteral("Printer")) + QStringLiteral("..."));
    PageSetupButton->setText(LocalizedString(5012, QStringLiteral("Page Setup")) + QStringLiteral("..."));
    // The leading space and trailing colon become part of the group box title.
    PositionGroup->setTitle(QLatin1Char(' ') + LocalizedString(746, QStringLiteral("Position and Size")) +
                            QStringLiteral(": "));
    const QString colon = QStringLiteral(":");
    LeftLabel->setText(LocalizedString(149, QStringLiteral("Left")) + colon);
    TopLabel->setText(LocalizedString(148, QStringLiteral("Top")) + colon);
    ScaleLabel->setText(LocalizedString(35, QStringLiteral("Scale")) + colon);
    WidthLabel->setText(LocalizedString(505, QStringLiteral("Width")) + colon);
    HeightLabel->setText(LocalizedString(506, QStringLiteral("Height")) + colon);
    CenterImageCheckBox->setText(LocalizedString(757, QStringLiteral("Center Image")));
    ScaleToFitCheckBox->setText(LocalizedString(758, QStringLiteral("Scale To Fit Media")));
    const QString units[4] = {
        LocalizedString(509, QStringLiteral("mm")), LocalizedString(510, QStringLiteral("cm")),
        LocalizedString(759, QStringLiteral("in")), LocalizedString(760, QStringLiteral("pt"))};
    for (QComboBox* box : {LeftUnitsComboBox, TopUnitsComboBox, WidthUnitsComboBox, HeightUnitsComboBox})
        for (int i = 0; i < 4; ++i)
            box->setItemText(i, units[i] + QLatin1Char('.'));
    // Called last so the label's "Printer" or "PDF file" prefix is in the current language.
    ShowPrinter();
}
