#pragma once
// The hand inpainting tool: a click over a defect makes the square around the brush footprint the
// target, pointer moves then fill the footprint live from the square under the pointer (in one of
// eight orientations, optionally colour-corrected and seam-blended), and a second click commits the
// repair as one undo step. Outside that source mode the option frame's preview is a loupe. The tool
// owns the correlator of the last target; the tool panel owns the frame, each view its control.

#include "imaging/QpPixels.h"
#include "inpainting/AreaCorrelator.h"
#include "tools/BrushTool.h"

#include <QImage>
#include <memory>

class TQpHandInpaintingFrame;

// The square a repair uses for the pointer at `pointer` and brush `size`: its top-left lies
// (size + 1) div 2 up and left of the pointer.
TQpRect InpaintingSquare(TQpPoint pointer, int size);
// The preview's magnification for a brush size, and the side of its square bitmap.
int PreviewMagnification(int size);
int PreviewSide(int size);

class TQpHandInpaintingTool : public TQpBrushTool
{
public:
    static constexpr int kReflections = 8;
    static constexpr int kPreviewControlSide = 240;

    TQpHandInpaintingTool();
    ~TQpHandInpaintingTool() override;

    TQpHandInpaintingFrame* Frame() const { return m_frame; }
    int Reflection() const { return m_reflection; }
    int Adjustment() const { return m_adjustment; }
    bool AutoReflection() const { return m_autoReflection; }
    bool LongDefect() const { return m_longDefect; }
    bool AntiAliasing() const { return m_antiAliasing; }
    bool SourceMode() const { return m_sourceMode; }
    bool NeedsPrepare() const { return m_needsPrepare; }
    const TQpRect& TargetRect() const { return m_target; }
    const TQpRect& SourceRect() const { return m_source; }
    TQpPoint Pointer() const { return m_pointer; }
    // The preview bitmap, stretched over the frame's preview control.
    const QImage& Preview() const { return m_preview; }

    // Setters clamp to their controls' ranges and show the value in the frame.
    void SetReflection(int index);
    void SetAdjustment(int mode);
    void SetAutoReflection(bool value);
    void SetLongDefect(bool value);
    void SetAntiAliasing(bool value);
    void StepReflection(int direction);
    // The click: chooses the target outside source mode, commits in it. `view` null: the active view.
    void ToggleSourceMode(TQpGraphicsView* view = nullptr);
    void UpdateSource();
    // Leaves source mode and takes back only the step this target recorded.
    void Cancel();
    void ConfigureSimple(bool reflectionPanelVisible);
    // The pointer in image coordinates, as the control reports it.
    void SetPointer(TQpPoint point) { m_pointer = point; }
    void RefreshLoupe();

    // The frame's handlers.
    void AdjustmentTBXCheckBoxChange(bool checked);
    void AntiAliasingTBXCheckBoxChange(bool checked);
    void LongDefectTBXCheckBoxChange(bool checked);
    void AutoReflectionTBXCheckBoxChange(bool checked);
    void arNorthSpeedButtonClick(int tag);
    void CancelTBXButtonClick() { Cancel(); }

    void Activated() override;
    void SetToolVisible(bool value) override;
    void DocumentOpened(TQpGraphicsDocument* document) override;
    void DocumentClosing(TQpGraphicsDocument* document) override;
    void CancelPending() override;
    void SizeChanged() override;
    void Localize() override;
    void UpdateControls() override;
    TQpDemoWords DemoWords() override;

private:
    void ChooseTarget(TQpGraphicsView* view);
    void Commit();
    // Starts the session on the view when the document has none.
    void EnsureSession(TQpGraphicsView* view);
    bool TargetInImage() const;
    // Transfers into the current pixels and redraws the preview (all of it, or the target's rows).
    void RefreshPreview(TQpPoint sourceTopLeft, int orientation, int mode, bool whole);
    // The preview square centred on the target from the current pixels.
    void DrawPreview(const TQpPixels& pixels, int left, int top, const TQpRect& only);
    void ResizePreview();
    void ShowPreview();
    void RecordValue(const char* point, const char* suffix, const QString& value);

    TQpHandInpaintingFrame* m_frame = nullptr;
    int m_reflection = 0;
    int m_adjustment = TAreaCorrelator::kModeColour;
    bool m_autoReflection = true;
    bool m_longDefect = true;
    bool m_commitPointValid = false;
    bool m_antiAliasing = true;
    bool m_sourceMode = false;
    bool m_needsPrepare = false;
    TQpRect m_target{};
    TQpRect m_source{};
    std::unique_ptr<TAreaCorrelator> m_correlator;
    TQpPoint m_pointer{};
    TQpPoint m_commitPoint{};
    QImage m_preview;
    // The history position before this target's session; a Cancel undoes only past it.
    std::size_t m_stepsBefore = 0;
    bool m_reflectionPanelVisible = true;
};

class TQpHandInpaintingToolControl : public TQpBrushToolControl
{
public:
    using TQpBrushToolControl::TQpBrushToolControl;

    TQpHandInpaintingTool* InpaintingTool() const;

    bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseMove(Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseWheel(Qt::KeyboardModifiers shift, int direction, QPoint point) override;
    bool KeyDown(int key, Qt::KeyboardModifiers shift) override;
};
