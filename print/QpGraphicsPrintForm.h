#pragma once
// The print form: the image's position and size on the page in a unit of the user's choice, centring,
// fitting to the printable area, the printer's own dialog, and printing. Holds its values in HiMetric
// in a TQpPrintLayout; the edits only show them.

#include "framework/QpModule.h"
#include "print/PrintEdits.h"
#include "print/PrintLayout.h"

#include <QDialog>
#include <QRect>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQpGraphicsDocument;
class TQpLTBitmap;
class TQpPrinter;

class TQpGraphicsPrintForm : public TQpFormOf<QDialog>
{
public:
    TQpGraphicsPrintForm(TQpGraphicsDocument& document, TQpPrinter& printer, QWidget* parent = nullptr);
    ~TQpGraphicsPrintForm() override;

    QLabel* PrinterLabel = nullptr;
    QPushButton* PrinterButton = nullptr;
    QPushButton* PageSetupButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QGroupBox* PositionGroup = nullptr;
    QLabel* LeftLabel = nullptr;
    QLabel* TopLabel = nullptr;
    QLabel* ScaleLabel = nullptr;
    QLabel* WidthLabel = nullptr;
    QLabel* HeightLabel = nullptr;
    QLineEdit* LeftEdit = nullptr;
    QLineEdit* TopEdit = nullptr;
    QLineEdit* ScaleEdit = nullptr;
    QLineEdit* WidthEdit = nullptr;
    QLineEdit* HeightEdit = nullptr;
    QComboBox* LeftUnitsComboBox = nullptr;
    QComboBox* TopUnitsComboBox = nullptr;
    QComboBox* WidthUnitsComboBox = nullptr;
    QComboBox* HeightUnitsComboBox = nullptr;
    QCheckBox* CenterImageCheckBox = nullptr;
    QCheckBox* ScaleToFitCheckBox = nullptr;

    const TQpPrintLayout& Layout() const { return m_layout; }
    // The image rectangle in the printer's device pixels, relative to the printable area.
    QRect DeviceRect() const;

    // Fitting or centring as the check boxes say, then every edit shown again.
    void ApplyOptions();
    // Prints when the image lies on the printable page, or when the user says so; otherwise moves or
    // fits it and keeps the form open. True when the page went to the printer.
    bool PrintCommand();
    void PrinterCommand();
    // The paper, its orientation and margins; the image is fitted or centred again afterwards.
    void PageSetupCommand();

    void Localize() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TField
    {
        kLeft,
        kTop,
        kScale,
        kWidth,
        kHeight,
        kFieldCount
    };
    TPrintEditKind KindOf(TField field) const;
    QComboBox* UnitsOf(TField field) const;
    void EditChanged(TField field);
    void ShowField(TField field);
    void ShowAll();
    void ShowPrinter();
    bool PrintPage();

    TQpGraphicsDocument& m_document;
    TQpPrinter& m_printer;
    TQpPrintLayout m_layout;
    std::array<QLineEdit*, kFieldCount> m_edits{};
    bool m_updating = false;
};

// Prints `image` stretched into `deviceRect` on one page; false when the printer could not be started.
bool PrintBitmap(TQpPrinter& printer, TQpLTBitmap& image, const QRect& deviceRect, const QString& title);
