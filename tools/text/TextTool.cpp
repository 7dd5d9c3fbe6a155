/*
 * Keeps the text tool's settings, draws the typed lines into a mask and blends that mask into the
 * image inside a frame kept by the view controls. Drawing goes through Render, which fills m_text.
 * Fit then scales it to the frame's size in m_fitted, and ShowText blends it. ShowText first
 * copies the previous blend's area back from the undo base, so repeated showings never stack.
 * Apply and Cancel end the document edit, and either end clears the frame in every control.
 */
#include "tools/text/TextTool.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/ColorBox.h"
#include "framework/Localizer.h"
#include "framework/RadioGroup.h"
#include "tools/text/TextFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{663FE753-B6FB-4703-B7E5-6E8A8E0DD5E0}");

} // namespace

TQpTextTool::TQpTextTool()
    : m_size(*this, {"FontSize", 1, 8, 400, 32}), m_colorMode(*this, {"FontColor", 2, 0, 1, 0}),
      m_color(*this, {"Color", 3, 0, 0xFFFFFF, 0, TQpToolSetting::TKind::Color}),
      m_strongInverse(*this, {"MaxInverse", 4, 0, 1, 0}), m_style(*this, {"FontBI", 5, 0, 15, 0}),
      m_family(DefaultTextFamily())
{
    SetDemoName(QStringLiteral("Text"));
    SetExclusiveSession(true);
    SetToolControlClass([](TQpGraphicsTool& tool, TQpGraphicsView& view) {
        return std::make_unique<TQpTextToolControl>(tool, view);
    });
    // A new face, size or style draws the text anew; a colour rule only blends it anew.
    m_size.OnChanged = [this] {
        ResetControls();
        Render();
    };
    // The std::function is copied, so m_size's handler must be assigned before this line runs.
    m_style.OnChanged = m_size.OnChanged;
    m_colorMode.OnChanged = [this] {
        ResetControls();
        ShowText();
    };
    m_color.OnChanged = m_colorMode.OnChanged;
    m_strongInverse.OnChanged = m_colorMode.OnChanged;
    // Runs after every handler is set and m_family holds the default face, because ResetControls
    // shows all of them.
    CreateControls();
}

TQpTextTool::~TQpTextTool()
{
    // The frame was handed to CreateToolButton and may outlive the tool; ReleaseTool stops its
    // handlers from calling back.
    if (m_frame)
        m_frame->ReleaseTool();
}

void TQpTextTool::CreateControls()
{
    auto frame = std::make_unique<TQpTextFrame>(*this);
    m_frame = frame.get();
    // The frame has no handler of its own for the colour box, so m_color drives it through Bind.
    m_color.Bind(m_frame->ColorBox);
    ResetControls();
    CreateToolButton(DemoName(), std::move(frame));
}

void TQpTextTool::ResetControls()
{
    if (m_frame)
        m_frame->Show(m_family, FontSize(), m_colorMode.Value(), StrongInverse(), Style());
}

void TQpTextTool::Localize()
{
    if (Button) {
        const QString caption = LocalizedString(2971, QStringLiteral("Text"));
        Button->setText(caption);
        Button->setToolTip(caption);
    }
    if (m_frame)
        m_frame->Localize();
}

QStringList TQpTextTool::Lines() const
{
    // Split on '\n' with empty parts kept, so an empty box gives one empty line and no frame gives
    // no lines.
    return m_frame ? m_frame->TextMemo->toPlainText().split(QLatin1Char('\n')) : QStringList{};
}

void TQpTextTool::SetFontSize(int value)
{
    m_size.Set(value);
}

void TQpTextTool::SetColorMode(int value)
{
    m_colorMode.Set(value);
}

void TQpTextTool::SetColor(std::uint32_t value)
{
    m_color.Set(value);
}

void TQpTextTool::SetStrongInverse(bool value)
{
    m_strongInverse.Set(value ? 1 : 0);
}

void TQpTextTool::SetStyle(int value)
{
    m_style.Set(value);
}

void TQpTextTool::SetFontFamily(const QString& family)
{
    // Empty names are ignored, and an unchanged face does not draw again.
    if (family.isEmpty() || family == m_family)
        return;
    m_family = family;
    ResetControls();
    Render();
}

void TQpTextTool::SetText(const QString& text)
{
    // Setting the box fires its textChanged handler, which calls SetText again with the now equal
    // text, so that second call reaches Render and the text is drawn once.
    if (m_frame && m_frame->TextMemo->toPlainText() != text) {
        // The box's change handler renders.
        m_frame->TextMemo->setPlainText(text);
        return;
    }
    Render();
}

void TQpTextTool::Render()
{
    const int style = Style();
    // Style bits map in order to the four font flags: style 6 gives italic and underline.
    const TTextFont font{m_family,         FontSize(),       (style & 1) != 0,
                         (style & 2) != 0, (style & 4) != 0, (style & 8) != 0};
    std::string error;
    // Cleared first so a successful drawing hides an earlier problem.
    m_renderProblem.clear();
    // A refused text covers nothing; the user reads why beside the text box.
    if (!RenderTextBitmap(Lines(), font, m_text, error))
        m_renderProblem = LocalizedString(2976, QStringLiteral("The text is too large to draw")) +
                          QStringLiteral(": ") + QString::fromStdString(error);
    if (m_frame) {
        m_frame->ProblemLabel->setText(m_renderProblem);
        m_frame->ProblemLabel->setVisible(!m_renderProblem.isEmpty());
    }
    Fit();
    ShowText();
}

void TQpTextTool::Fit()
{
    // Fits only while a frame exists; a failed fit releases the mask rather than keep one fitted
    // to older text.
    if (!m_frameRect.IsEmpty() && !FitCoverage(m_text, m_frameRect.Width(), m_frameRect.Height(), m_fitted))
        m_fitted.Release();
}

void TQpTextTool::ShowText()
{
    TQpGraphicsDocument* document = Document();
    TQpPixels* current = CurrentPixels();
    TQpPixelBuffer* base = UndoBase();
    if (!document || !current || !base)
        return;
    // What the last showing blended is taken away first, from the image as it was before the frame.
    const TQpRect dirty = document->DirtyRect();
    // m_shown is false after DropFrame, so the first showing of a session copies nothing back.
    if (m_shown && !dirty.IsEmpty())
        current->CopyRect(dirty.Left, dirty.Top, dirty, *base);
    TTextStyle style;
    style.Mode = ColorMode();
    style.Color = Color();
    style.StrongInverse = StrongInverse();
    style.MirrorX = m_mirrorX;
    style.MirrorY = m_mirrorY;
    // The fitted mask is blended only when it matches the frame's current size, e.g. a 120 x 40
    // frame needs a 120 x 40 mask; otherwise the old blend is only taken away.
    if (!m_frameRect.IsEmpty() && m_fitted.Width == m_frameRect.Width() &&
        m_fitted.Height == m_frameRect.Height())
        BlendText(*current, m_frameRect, m_fitted, style);
    m_shown = true;
    // The union covers both the area the old blend was taken from and the new frame, so a moved
    // frame repaints both places.
    AddDirtyRect(UnionRect(dirty, m_frameRect), true);
}

void TQpTextTool::SetFrame(const TQpRect& rect, bool mirrorX, bool mirrorY, bool refit)
{
    m_frameRect = rect;
    m_mirrorX = mirrorX;
    m_mirrorY = mirrorY;
    // A pure move keeps the size, so the fitted mask is reused unless refit is asked for.
    if (refit || m_fitted.Width != rect.Width() || m_fitted.Height != rect.Height())
        Fit();
    ShowText();
    if (QpGraphicsEditor && !rect.IsEmpty())
        QpGraphicsEditor->ShowImageSize(rect.Width(), rect.Height());
}

TQpTextToolControl* TQpTextTool::ActiveControl() const
{
    // Each view has its own control; the one whose view is the editor's active view is returned,
    // and none without an editor.
    TQpGraphicsView* view = QpGraphicsEditor ? QpGraphicsEditor->ActiveView() : nullptr;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpTextToolControl*>(Controls(i));
            control && &control->View() == view)
            return control;
    return nullptr;
}

bool TQpTextTool::Placed() const
{
    const TQpTextToolControl* control = ActiveControl();
    // Drawing, placed and dragging all count as placed.
    return control && control->State() != TQpTextToolControl::kNone;
}

void TQpTextTool::Apply()
{
    // The session's changed area, every frame the text passed through, becomes the step.
    EndDocumentEdit();
}

void TQpTextTool::Cancel()
{
    CancelDocumentEdit();
}

void TQpTextTool::EndDocumentEdit()
{
    // The base ends the session first; DropFrame then clears m_shown, so a later showing copies
    // nothing from the base over the ended session's pixels.
    TQpGraphicsTool::EndDocumentEdit();
    DropFrame();
}

void TQpTextTool::CancelDocumentEdit()
{
    TQpGraphicsTool::CancelDocumentEdit();
    DropFrame();
}

void TQpTextTool::DropFrame()
{
    m_shown = false;
    m_frameRect = {};
    // Every control is reset, not only the active one, since each holds its own state.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpTextToolControl*>(Controls(i)))
            control->Reset();
}

void TQpTextTool::TypeSampleWord()
{
    SetFontFamily(DefaultTextFamily());
    SetText({});
    // Each call raises the generation, and timers of earlier calls compare unequal and do nothing:
    // after a second call m_typing is 2, so the first call's timers, holding 1, are skipped.
    const int generation = ++m_typing;
    const QString word = QStringLiteral("Yalta");
    for (int letters = 1; letters <= word.size(); ++letters)
        QTimer::singleShot(500 * letters, this, [this, generation, text = word.left(letters)] {
            if (generation == m_typing)
                SetText(text);
        });
}

void TQpTextTool::LoadSettings(TQpSDFReader& reader)
{
    // Without the node the current values stay, and LeaveNode runs only after a successful
    // EnterNode.
    if (!reader.EnterNode(1, kSettingsGuid))
        return;
    LoadToolSettings(reader, {&m_size, &m_colorMode, &m_color, &m_strongInverse, &m_style});
    reader.LeaveNode();
}

void TQpTextTool::SaveSettings(TQpSDFWriter& writer)
{
    writer.WriteBeginNode(1, kSettingsGuid);
    SaveToolSettings(writer, {&m_size, &m_colorMode, &m_color, &m_strongInverse, &m_style});
    writer.WriteEndNode();
}

void TQpTextTool::Deactivated()
{
    // The frame is cancelled before the base tool handles deactivation.
    Cancel();
    TQpGraphicsTool::Deactivated();
}

void TQpTextTool::DocumentClosing(TQpGraphicsDocument* document)
{
    if (document == Document())
        Cancel();
}

void TQpTextTool::ImageChanged(TQpGraphicsDocument* document, TQpGraphicsTool* tool, const TQpRect&)
{
    // Changes this tool reports itself are ignored; another tool's change to the same document
    // cancels the frame.
    if (tool != this && document == Document())
        Cancel();
}

TQpDemoWords TQpTextTool::DemoWords()
{
    TQpTextFrame* frame = m_frame;
    const auto with = [](TQpDemoWord word, const QWidget* target) {
        word.Target = target;
        return word;
    };
    // Targets are null when no frame exists; the colour word keeps the target its setting gives,
    // and MEMOYALTA types the sample word.
    return {
        with(m_colorMode.Word(), frame ? frame->ColorModeGroup : nullptr),
        m_color.Word(),
        with(m_strongInverse.Word(), frame ? frame->StrongInverseCheckBox : nullptr),
        with(m_size.Word(), frame ? frame->SizeBox : nullptr),
        with(m_style.Word(), frame ? frame->StyleButtons[0] : nullptr),
        {"MEMOYALTA", [this](const TQpDemoParams&) { TypeSampleWord(); }},
        {"MEMO", nullptr, frame ? frame->TextMemo : nullptr},
    };
}
