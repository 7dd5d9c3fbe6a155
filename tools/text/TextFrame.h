#pragma once
// The text tool's option frame: the font group (face list, size box, bold, italic, underline and
// strike-out buttons, colour mode, colour box and strong inverse) and the text box, with a line that says
// when the text is too large to draw. Every component carries its form name as object name; the tool
// holds the values.

#include "framework/QpModule.h"

#include <array>

class QCheckBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;
class TQpColorBox;
class TQpRadioGroup;
class TQpTextTool;

class TQpTextFrame : public TQpFrame
{
public:
    explicit TQpTextFrame(TQpTextTool& tool, QWidget* parent = nullptr);

    void ReleaseTool() { m_tool = nullptr; }

    QLabel* TitleLabel = nullptr;
    QGroupBox* FontGroup = nullptr;
    QFontComboBox* FontList = nullptr;
    QLabel* SizeLabel = nullptr;
    QSpinBox* SizeBox = nullptr;
    // Bold, italic, underline, strike-out: bits 0 to 3 of the style.
    std::array<QToolButton*, 4> StyleButtons{};
    TQpRadioGroup* ColorModeGroup = nullptr;
    TQpColorBox* ColorBox = nullptr;
    QCheckBox* StrongInverseCheckBox = nullptr;
    QPlainTextEdit* TextMemo = nullptr;
    QLabel* ProblemLabel = nullptr;

    void Localize() override;
    // Shows the values without their change handlers running.
    void Show(const QString& family, int size, int colorMode, bool strongInverse, int style);

protected:
    // A double click on the size label sets the main window to 800 x 600 pixels, the size demonstrations
    // are recorded at.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQpTextTool* m_tool;
    bool m_showing = false;
};
