#pragma once
// The text tool: typed lines drawn white on black at the chosen face, size and style, stretched without
// smoothing into a rectangle dragged on the image and blended in live in the chosen colour or the
// inverse of the image; the rectangle moves and sizes by eight handles, and an edge dragged across the
// opposite one mirrors the text. Enter or a click outside applies it as one undo step; Esc or the right
// button cancels. The blended pixels live in the tool's edit session until then.

#include "documents/QpDemoWords.h"
#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsToolControl.h"
#include "imaging/TextBlend.h"
#include "model/TextRender.h"
#include "tools/ToolSetting.h"

class TQpTextFrame;
class TQpTextToolControl;

class TQpTextTool : public TQpGraphicsTool
{
public:
    TQpTextTool();
    ~TQpTextTool() override;

    int FontSize() const { return m_size.Value(); }
    TTextColorMode ColorMode() const { return static_cast<TTextColorMode>(m_colorMode.Value()); }
    std::uint32_t Color() const { return m_color.ColorValue(); }
    bool StrongInverse() const { return m_strongInverse.Value() != 0; }
    // Bit 0 bold, 1 italic, 2 underline, 3 strike-out.
    int Style() const { return m_style.Value(); }
    QString FontFamily() const { return m_family; }
    QStringList Lines() const;

    // Out-of-range values are clamped (size 8..400, mode and inverse 0..1, style 0..15).
    void SetFontSize(int value);
    void SetColorMode(int value);
    void SetColor(std::uint32_t value);
    void SetStrongInverse(bool value);
    void SetStyle(int value);
    void SetFontFamily(const QString& family);
    void SetText(const QString& text);

    // The text drawn at the current settings; empty when every line is empty or it was refused.
    const TQpPixelMask& TextBitmap() const { return m_text; }
    // Why the last drawing was refused, empty when it was not.
    const QString& RenderProblem() const { return m_renderProblem; }

    // The frame in image pixels and its mirroring, kept by the control of the active view.
    const TQpRect& FrameRect() const { return m_frameRect; }
    bool MirrorX() const { return m_mirrorX; }
    bool MirrorY() const { return m_mirrorY; }
    // The frame's geometry changed: the fitted text follows unless only moved, and is shown anew.
    void SetFrame(const TQpRect& rect, bool mirrorX, bool mirrorY, bool refit);
    // The text's pixels become one undo step.
    void Apply();
    // The image as it was before the frame; no step.
    void Cancel();
    bool Placed() const;

    TQpTextFrame* Frame() const { return m_frame; }
    TQpTextToolControl* ActiveControl() const;
    // Types the sample word into the text box letter by letter, half a second apart.
    void TypeSampleWord();

    void Localize() override;
    void LoadSettings(TQpSDFReader& reader) override;
    void SaveSettings(TQpSDFWriter& writer) override;
    // Either end of the session takes the frame away, whoever ends it.
    void EndDocumentEdit() override;
    void CancelDocumentEdit() override;
    void Deactivated() override;
    void DocumentClosing(TQpGraphicsDocument* document) override;
    void ImageChanged(TQpGraphicsDocument* document, TQpGraphicsTool* tool, const TQpRect& rect) override;
    void BeforeUndo(TQpCommandState*) override { Cancel(); }
    void BeforeRedo(TQpCommandState*) override { Cancel(); }
    TQpDemoWords DemoWords() override;

private:
    void CreateControls();
    void Render();
    void Fit();
    void ShowText();
    void DropFrame();
    void ResetControls();

    TQpTextFrame* m_frame = nullptr;
    TQpToolSetting m_size;
    TQpToolSetting m_colorMode;
    TQpToolSetting m_color;
    TQpToolSetting m_strongInverse;
    TQpToolSetting m_style;
    QString m_family;
    TQpPixelMask m_text;
    TQpPixelMask m_fitted;
    QString m_renderProblem;
    TQpRect m_frameRect{};
    bool m_mirrorX = false;
    bool m_mirrorY = false;
    // Whether the image holds blended text that a new showing must first take away.
    bool m_shown = false;
    int m_typing = 0; // generation of the sample word's timers
};

class TQpTextToolControl : public TQpGraphicsToolControl
{
public:
    enum TState : std::uint8_t
    {
        kNone = 0,
        kDrawing = 1,
        kPlaced = 2,
        kDragging = 3
    };
    TQpTextToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view);

    TState State() const { return m_state; }
    void Reset();
    // Handle codes of the frame (view pixels): 3 inside, 4..11 the edges and corners clockwise from the
    // top middle, 0 elsewhere.
    static int HitCode(const TQpRect& frame, QPoint point);

    bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseMove(Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool KeyDown(int key, Qt::KeyboardModifiers shift) override;
    bool SetCursor(Qt::KeyboardModifiers shift, QPoint point, int& cursor) override;
    TQpRect OverlayBounds(const TQpMapMode& mapMode) const override;
    void PaintOverlay(TQpViewCanvas& canvas) override;

private:
    TQpTextTool& TextTool() const;
    TQpRect ImageBounds() const;

    TState m_state = kNone;
    TQpPoint m_anchor{};
    TQpRect m_start{};
    bool m_startMirrorX = false;
    bool m_startMirrorY = false;
    int m_hit = 0;
};
