#pragma once
// The free rotation tool's option frame: the auto-crop switch and the Finishing and Cancel actions.
// Every component carries its form name as object name; the tool holds the values.

#include "framework/QpModule.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QToolButton;
class TQpRotation3Tool;

class TQpRotation3Frame : public TQpFrame
{
public:
    explicit TQpRotation3Frame(TQpRotation3Tool& tool, QWidget* parent = nullptr);

    void ReleaseTool() { m_tool = nullptr; }

    QLabel* TitleLabel = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QCheckBox* AutoCropTBXCheckBox = nullptr;
    QGroupBox* ActionsTntGroupBox = nullptr;
    QToolButton* FinishingTBXButton = nullptr;
    QToolButton* CancelTBXButton = nullptr;

    void Localize() override;
    // The switch shown without its handler running.
    void ShowAutoCrop(bool value);
    // `frame` for the switch, `actions` for Finishing and Cancel (a rotation is running).
    void SetControlsEnabled(bool frame, bool actions);

private:
    TQpRotation3Tool* m_tool;
    bool m_showing = false;
};
