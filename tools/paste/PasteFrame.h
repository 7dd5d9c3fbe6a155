#pragma once
// The paste tool's option frame: the preview of the current object at the rotation, Export, Import,
// Lock and Delete, the rotation slider and the grid of the collection's thumbnails, three to a row.
// Every component carries its form name as object name.

#include "framework/QpModule.h"

class QLabel;
class QSlider;
class QTableWidget;
class QToolButton;
class TQpPasteTool;

class TQpPasteFrame : public TQpFrame
{
public:
    static constexpr int kCell = 72;

    explicit TQpPasteFrame(TQpPasteTool& tool, QWidget* parent = nullptr);
    void ReleaseTool() { m_tool = nullptr; }

    QLabel* TitleLabel = nullptr;
    QWidget* ImagePanel = nullptr;
    QLabel* PasteTntImage = nullptr;
    QToolButton* ExportTBXButton = nullptr;
    QToolButton* ImportTBXButton = nullptr;
    QToolButton* LockAspectTBXButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QLabel* RotationLabel = nullptr;
    QSlider* RotationTrackBar = nullptr;
    QTableWidget* DrawGrid = nullptr;

    void Localize() override;
    // Rows for every item, their thumbnails, and the cursor on the current item without selecting it.
    void RefreshGrid();
    // Moves the grid's cursor to the current item without rebuilding the grid or selecting anew.
    void ShowCurrentCell();

private:
    TQpPasteTool* m_tool;
    bool m_refreshing = false;
};
