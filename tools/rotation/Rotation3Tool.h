#pragma once
// The free rotation tool: lines drawn along what should be level or upright turn the picture, each
// adding its angle, always rendered again from the image as it was before the first line. While lines
// are drawn the view shows a quick preview at view resolution; Finishing renders the whole picture once
// with the Hermite filter, optionally cropped to the largest upright rectangle without white corners,
// as one undo step. Cancel leaves the image as it was.

#include "documents/QpDemoWords.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsToolControl.h"

#include <cstdint>
#include <memory>
#include <vector>

class TQpRotation3Frame;

class TQpRotation3Tool : public TQpGraphicsTool
{
public:
    TQpRotation3Tool();
    ~TQpRotation3Tool() override;

    // A line from `start` to `end` (points of the picture shown) adds `step` radians, the angle it makes in
    // the view. Lines shorter than 7 image pixels do nothing. The first line starts the rotation on `view`.
    void RotateBy(TQpGraphicsView* view, TQpPoint start, TQpPoint end, long double step);
    // Renders the accumulated rotation into the image and records it; nothing without a rotation.
    void Finish();
    // Leaves the image as it was before the first line; nothing without a rotation.
    void CancelRotation();
    void SetAutoCrop(bool value);
    bool AutoCrop() const { return m_autoCrop; }

    long double Angle() const { return m_angle; }
    bool Rotating() const;
    bool Busy() const { return m_busy; }
    // The preview of the turned picture and, inside it, the rectangle an auto crop would keep.
    const TQpPixelBuffer& Preview() const { return m_preview; }
    const TQpRect& PreviewCropRect() const { return m_previewCrop; }
    // After undo or redo of a finished rotation.
    void ResetAngle();

    TQpRotation3Frame* Frame() const { return m_frame; }
    // Frame handlers.
    void AutoCropTBXCheckBoxChange(bool checked);
    void FinishingTBXButtonClick();
    void CancelTBXButtonClick();

    void CommitEdit() override {}
    void CancelDocumentEdit() override;
    void Activated() override;
    void DocumentOpened(TQpGraphicsDocument* document) override;
    void DocumentClosing(TQpGraphicsDocument* document) override;
    void DocumentSaving(TQpGraphicsDocument* document) override;
    void Localize() override;
    void UpdateControls() override;
    void LoadSettings(TQpSDFReader& reader) override;
    void SaveSettings(TQpSDFWriter& writer) override;
    TQpDemoWords DemoWords() override;

private:
    void CreateControls();
    bool StartRotation(TQpGraphicsView* view);
    void RenderPreview();
    void EndRotation();
    void Repaint();
    void Record(const QString& word, const QString& line);

    TQpRotation3Frame* m_frame = nullptr;
    long double m_angle = 0;
    bool m_autoCrop = false;
    bool m_busy = false;
    // The image before the first line, and the same reduced to the view's resolution.
    TQpPixelBuffer m_source;
    TQpPixelBuffer m_reduced;
    TQpPixelBuffer m_preview;
    TQpRect m_previewCrop{};
};

class TQpRotation3ToolControl : public TQpGraphicsToolControl
{
public:
    TQpRotation3ToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view);

    bool Drawing() const { return m_drawing; }
    // Shows the preview in place of the document's picture, or gives the view back to it.
    void FollowRotation();

    bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseMove(Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool SetCursor(Qt::KeyboardModifiers shift, QPoint point, int& cursor) override;
    void Deactivate() override;
    TQpRect OverlayBounds(const TQpMapMode& mapMode) const override;
    void PaintContent(TQpViewCanvas& canvas) override;
    void PaintOverlay(TQpViewCanvas& canvas) override;

    // Where the preview lies in the view: fitted into the image's place, centred.
    TQpRect PreviewRect(const TQpMapMode& mapMode) const;

private:
    TQpRotation3Tool& RotationTool() const;
    TQpRect ImageViewRect(const TQpMapMode& mapMode) const;
    // The image point under a view point, of the turned picture while its preview is shown.
    TQpPoint ShownImagePoint(QPoint point) const;

    bool m_drawing = false;
    bool m_showing = false;
    QPoint m_start;
    QPoint m_end;
};
