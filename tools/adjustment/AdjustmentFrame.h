#pragma once
// The adjustment tool's option frame: Start, OK and Cancel; the red, green and blue sliders with their
// labels, "All" and the reset button; "Show Explanation"; the four type buttons and the explanation box.
// Every component carries its form name as object name; the tool holds the values.

#include "framework/QpModule.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class TQpAdjustmentTool;

class TQpAdjustmentFrame : public TQpFrame
{
public:
    explicit TQpAdjustmentFrame(TQpAdjustmentTool& tool, QWidget* parent = nullptr);

    void ReleaseTool() { m_tool = nullptr; }

    QLabel* TitleLabel = nullptr;
    QGroupBox* ActionsGroup = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QGroupBox* SettingsGroup = nullptr;
    QLabel* RedLabel = nullptr;
    QSlider* RedSlider = nullptr;
    QLabel* GreenLabel = nullptr;
    QSlider* GreenSlider = nullptr;
    QLabel* BlueLabel = nullptr;
    QSlider* BlueSlider = nullptr;
    QCheckBox* AllCheckBox = nullptr;
    QPushButton* ResetButton = nullptr;
    QCheckBox* ExplanationCheckBox = nullptr;
    // Brightness, contrast, gamma, saturation; their tags are the types.
    std::array<QToolButton*, 4> TypeButtons{};
    QPlainTextEdit* ExplanationBox = nullptr;

    void Localize() override;
    // Shows the switches without their handlers running.
    void ShowSwitches(bool all, bool explanation, int type);

private:
    TQpAdjustmentTool* m_tool;
    QButtonGroup* m_typeGroup = nullptr;
    bool m_showing = false;
};
