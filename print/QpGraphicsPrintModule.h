#pragma once
// File > Print: puts the current image on one page through the print form. Owns the program's printer.

#include "framework/QpModule.h"

#include <memory>

class QAction;
class TQpPrinter;

class TQpGraphicsPrintModule : public TQpModuleWithControls
{
public:
    TQpGraphicsPrintModule();
    ~TQpGraphicsPrintModule() override;

    QAction* PrintMenuItem = nullptr;
    QAction* PrintToolButton = nullptr; // hidden, for toolbars a user builds

    TQpPrinter& Printer();
    // Opens the print form for the active image; nothing without one.
    void PrintCommand();

    void Localize() override;
    void UpdateControls() override;

private:
    std::unique_ptr<TQpPrinter> m_printer;
};

extern TQpGraphicsPrintModule* QpGraphicsPrintModule;
