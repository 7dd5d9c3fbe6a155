#pragma once
// The hand inpainting tool's option frame: the brush size, the enlarged preview with Cancel, the
// adjustment and seam switches, and the eight reflection buttons with "Auto". Every component carries
// its form name as object name; the tool binds the size slider and sets the rest through its setters.

#include "framework/QpModule.h"

#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class TQpHandInpaintingTool;

class TQpHandInpaintingFrame : public TQpFrame
{
public:
    explicit TQpHandInpaintingFrame(TQpHandInpaintingTool& tool, QWidget* parent = nullptr);
    void ReleaseTool() { m_tool = nullptr; }

    QLabel* TitleLabel = nullptr;
    QLabel* SizeLabel = nullptr;
    QSlider* SizeTrackBar = nullptr;
    QWidget* ImagePanel = nullptr;
    QLabel* TargetImage = nullptr;
    QPushButton* CancelTBXButton = nullptr;
    QWidget* OptionsPanel = nullptr;
    QCheckBox* LongDefectTBXCheckBox = nullptr;
    QWidget* AdjustmentPanel = nullptr;
    QCheckBox* AdjustmentTBXCheckBox = nullptr;
    QCheckBox* AntiAliasingTBXCheckBox = nullptr;
    QWidget* AreaReflectionPanel = nullptr;
    // In orientation order; each button's index is its Tag.
    std::array<QToolButton*, 8> ReflectionButtons{};
    QButtonGroup* ReflectionGroup = nullptr;
    QCheckBox* AutoReflectionTBXCheckBox = nullptr;

    static const char* const kReflectionNames[8];

    void Localize() override;

private:
    TQpHandInpaintingTool* m_tool;
};
