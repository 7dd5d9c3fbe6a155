#include "print/QpPrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

TQpPrinter::TQpPrinter() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setFullPage(false);
    if (!HasPrinters())
        m_printer->setOutputFormat(QPrinter::PdfFormat);
}

TQpPrinter::~TQpPrinter() = default;

bool TQpPrinter::HasPrinters()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

TQpHiMetric TQpPrinter::MapMode() const
{
    // The printer's own resolution against 2540 HiMetric per inch is exact, where whole millimetres
    // of the page size would be up to half a millimetre off.
    TQpHiMetric map;
    map.SetSourceExtent({2540, 2540});
    map.SetTargetExtent({std::max(m_printer->logicalDpiX(), 1), std::max(m_printer->logicalDpiY(), 1)});
    const QPoint offset = PhysicalOffset();
    map.SetTargetOrigin({-offset.x(), -offset.y()});
    return map;
}

QSize TQpPrinter::PhysicalSize() const
{
    return m_printer->paperRect(QPrinter::DevicePixel).toAlignedRect().size();
}

QPoint TQpPrinter::PhysicalOffset() const
{
    const QRectF paper = m_printer->paperRect(QPrinter::DevicePixel);
    const QRectF page = m_printer->pageRect(QPrinter::DevicePixel);
    return (page.topLeft() - paper.topLeft()).toPoint();
}

QSize TQpPrinter::PageSize() const
{
    return QSize(m_printer->width(), m_printer->height());
}

TQpPrintPage TQpPrinter::Page() const
{
    // Straight from the page layout in millimetres: the paper of a PDF is exactly its size, where the
    // way through whole device pixels would be a hundredth of a millimetre off.
    const QPageLayout layout = m_printer->pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    auto hiMetric = [](double millimetres) { return static_cast<int>(std::nearbyint(millimetres * 100.0)); };
    TQpPrintPage result;
    result.PaperWidth = std::max(hiMetric(paper.width()), 1);
    result.PaperHeight = std::max(hiMetric(paper.height()), 1);
    result.AreaLeft = hiMetric(area.left());
    result.AreaTop = hiMetric(area.top());
    result.AreaRight = hiMetric(area.right());
    result.AreaBottom = hiMetric(area.bottom());
    return result;
}
