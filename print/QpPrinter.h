#pragma once
// The program's one printer: a QPrinter whose painter origin is the printable area, with the HiMetric
// mapping from the physical page to its device pixels. Without any installed printer it prints into a
// PDF file, so that printing works on every machine.

#include "core/QpMapMode.h"
#include "print/PrintLayout.h"

#include <QPoint>
#include <QSize>
#include <memory>

class QPrinter;

class TQpPrinter
{
public:
    TQpPrinter();
    ~TQpPrinter();
    TQpPrinter(const TQpPrinter&) = delete;
    TQpPrinter& operator=(const TQpPrinter&) = delete;

    QPrinter& Printer() { return *m_printer; }

    // Page (HiMetric) to device pixels of the printable area, read from the printer on every call.
    TQpHiMetric MapMode() const;
    QSize PhysicalSize() const;    // the paper, in device pixels
    QPoint PhysicalOffset() const; // the printable area's distance from the paper's top-left
    QSize PageSize() const;        // the printable area, in device pixels
    // The paper and its printable area in HiMetric, from the page layout.
    TQpPrintPage Page() const;

    static bool HasPrinters();

private:
    std::unique_ptr<QPrinter> m_printer;
};
