#pragma once
// The adjustment tool: brightness, contrast, gamma or saturation of the whole image, set per channel with
// sliders from -50 to 50. Start shows a live preview computed on a working copy of the tool's own (reduced
// to about one megapixel for large images) and painted over the image by the tool's view object; the
// document, its original and its history stay untouched until OK renders the full image as one undo
// step. Cancel, a change of the document or another tool drop the preview.

#include "documents/QpDemoWords.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsToolControl.h"
#include "imaging/AdjustmentTables.h"
#include "tools/ToolSetting.h"

class TQpAdjustmentFrame;

class TQpAdjustmentTool : public TQpGraphicsTool
{
public:
    TQpAdjustmentTool();
    ~TQpAdjustmentTool() override;

    int Red() const { return m_red.Value(); }
    int Green() const { return m_green.Value(); }
    int Blue() const { return m_blue.Value(); }
    TChannelValues Values() const { return {Red(), Green(), Blue()}; }
    bool Explanation() const { return m_explanation; }
    bool All() const { return m_all; }
    TAdjustmentType Type() const { return m_type; }

    // Values beyond -50..50 are clamped; with All on, red carries green and blue along.
    void SetRed(int value);
    void SetGreen(int value);
    void SetBlue(int value);
    void SetExplanation(bool value);
    // Checking copies red to green and blue.
    void SetAll(bool value);
    // 0 brightness, 1 contrast, 2 gamma, 3 saturation; others are ignored. Takes the channel means anew.
    void SetType(int value);

    // Begins the preview on the active document; nothing without one or while started.
    void Start();
    // Renders the full image with the current values as one undo step, then sets the sliders to 0.
    void Finish();
    // Drops the preview; the image is as it was.
    void Cancel();
    // All three values to 0.
    void Reset();

    bool Started() const { return m_started; }
    bool Reduced() const { return m_reduced; }
    // The preview's document and pixels while started; null otherwise.
    TQpGraphicsDocument* PreviewDocument() const { return m_started ? m_previewDocument : nullptr; }
    const TQpPixelBuffer& Preview() const { return m_preview; }
    // Whether the preview differs from the image: at 0 every adjustment leaves it as it is, and the view
    // shows the image itself.
    bool PreviewChanges() const { return m_started && !(m_applied == TChannelValues{}); }
    // How many preview passes ran since Start, for tests.
    int PreviewPasses() const { return m_previewPasses; }

    TQpAdjustmentFrame* Frame() const { return m_frame; }
    // Frame handlers: they record the user's action, then act.
    void TypeButtonClick(int type);
    void StartButtonClick();
    void OkButtonClick();
    void CancelButtonClick();
    void ResetButtonClick();
    void ExplanationCheckBoxClick(bool value);
    void AllCheckBoxClick(bool value);

    void Localize() override;
    void UpdateControls() override;
    void LoadSettings(TQpSDFReader& reader) override;
    void SaveSettings(TQpSDFWriter& writer) override;
    void Activated() override;
    void Deactivated() override;
    void DocumentOpened(TQpGraphicsDocument* document) override;
    void DocumentClosing(TQpGraphicsDocument* document) override;
    void ImageChanged(TQpGraphicsDocument* document, TQpGraphicsTool* tool, const TQpRect& rect) override;
    void BeforeUndo(TQpCommandState*) override { Cancel(); }
    void BeforeRedo(TQpCommandState*) override { Cancel(); }
    TQpDemoWords DemoWords() override;

private:
    void CreateControls();
    // Runs the pass on the working copy when the type or a value differs from what it shows.
    void UpdatePreview();
    void RepaintPreview();
    void DropPreview();
    void ComputeMeans();
    void ShowLabels();
    void ShowExplanation();
    void RecordCommand(const char* suffix, const QString& args = {});

    TQpAdjustmentFrame* m_frame = nullptr;
    TQpToolSetting m_red;
    TQpToolSetting m_green;
    TQpToolSetting m_blue;
    bool m_explanation = true;
    bool m_all = false;
    TAdjustmentType m_type = TAdjustmentType::Brightness;
    bool m_settingAll = false;

    bool m_started = false;
    bool m_reduced = false;
    TQpGraphicsDocument* m_previewDocument = nullptr;
    TQpPixelBuffer m_previewSource; // the image, or its reduced copy
    TQpPixelBuffer m_preview;       // what the view shows
    TChannelMeans m_means;
    // What the preview shows; compared value by value.
    TChannelValues m_applied;
    TAdjustmentType m_appliedType = TAdjustmentType::Brightness;
    int m_previewPasses = 0;
};

// Paints the preview over the image of its view while the tool is started on that view's document.
class TQpAdjustmentToolControl : public TQpGraphicsToolControl
{
public:
    TQpAdjustmentToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view);

    TQpRect ContentBounds(const TQpMapMode& mapMode) const override;
    void PaintContent(TQpViewCanvas& canvas) override;

private:
    const TQpAdjustmentTool* AdjustmentTool() const;
};
