/*
 * Adjusts the active image's brightness, contrast, gamma or saturation per red, green and blue
 * channel, with a preview first. Start copies the document's pixels into m_previewSource, reduced
 * when large, and computes channel means. Each slider or type change reruns ApplyAdjustment from
 * that copy into m_preview and repaints the image area. Finish drops the preview, runs the same
 * pass on the document inside an edit and resets the sliders. Cancel, deactivation, opening a
 * document, closing the previewed one, or another tool's change to it drop the preview unchanged.
 */
#include "tools/adjustment/AdjustmentTool.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/CommonDataModule.h"
#include "framework/Localizer.h"
#include "framework/WaitCursor.h"
#include "imaging/Adjustment.h"
#include "tools/adjustment/AdjustmentFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

namespace {

// Node id under which LoadSettings and SaveSettings keep this tool's section.
constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{6FB556F2-CEDA-4A73-965C-E8E251CD702C}");

// Value ids inside that section. The first three are the channel settings' SettingsId values, and
// the rest are written directly.
enum TSettingsValue : std::uint32_t
{
    kRedValue = 1,
    kGreenValue = 2,
    kBlueValue = 3,
    kExplanationValue = 4,
    kAllValue = 5,
    kTypeValue = 6
};

// Indexed by TAdjustmentType value. The order must match the frame's type buttons, whose ids are
// those same values.
constexpr const char* kTypeWords[] = {"Brightness", "Contrast", "Gamma", "Saturation"};
constexpr int kTypeTexts[] = {2960, 2961, 2962, 2963};

// Expects a type from 0 to 3, the range SetType admits.
QString TypeName(TAdjustmentType type)
{
    const auto index = static_cast<std::size_t>(type);
    return LocalizedString(kTypeTexts[index], QLatin1String(kTypeWords[index]));
}

// Example: 5 gives "+5", 0 gives "0" and -3 gives "-3".
QString Signed(int value)
{
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

} // namespace

// Each channel starts at 0 with the description defaults: clamped to its range, recorded as a move
// and a line, and set to its default by a script word without a value.
TQpAdjustmentTool::TQpAdjustmentTool()
    : m_red(*this, {"Red", kRedValue, kAdjustmentMin, kAdjustmentMax, 0}),
      m_green(*this, {"Green", kGreenValue, kAdjustmentMin, kAdjustmentMax, 0}),
      m_blue(*this, {"Blue", kBlueValue, kAdjustmentMin, kAdjustmentMax, 0})
{
    SetDemoName(QStringLiteral("Adjustment"));
    SetToolControlClass([](TQpGraphicsTool& tool, TQpGraphicsView& view) {
        return std::make_unique<TQpAdjustmentToolControl>(tool, view);
    });
    // With All on, the red slider carries the others; every change shows in the labels and the preview.
    m_red.OnChanged = [this] {
        if (m_all && !m_settingAll) {
            m_settingAll = true;
            // Restore moves green and blue without recording them or running their handlers, so
            // only red's change is recorded.
            m_green.Restore(m_red.Value());
            m_blue.Restore(m_red.Value());
            m_settingAll = false;
        }
        ShowLabels();
        UpdatePreview();
    };
    m_green.OnChanged = [this] {
        ShowLabels();
        UpdatePreview();
    };
    // Blue runs a copy of green's handler.
    m_blue.OnChanged = m_green.OnChanged;
    CreateControls();
}

TQpAdjustmentTool::~TQpAdjustmentTool()
{
    // Clears the frame's pointer back to this tool, so its connected clicks find no tool.
    if (m_frame)
        m_frame->ReleaseTool();
}

void TQpAdjustmentTool::CreateControls()
{
    auto frame = std::make_unique<TQpAdjustmentFrame>(*this);
    m_frame = frame.get();
    m_red.Bind(m_frame->RedSlider);
    m_green.Bind(m_frame->GreenSlider);
    m_blue.Bind(m_frame->BlueSlider);
    // Goes through ShowSwitches, so setting the boxes records nothing.
    m_frame->ShowSwitches(m_all, m_explanation, static_cast<int>(m_type));
    // Ownership of the frame passes on here, and m_frame stays a plain pointer to it.
    CreateToolButton(DemoName(), std::move(frame));
    ShowLabels();
    ShowExplanation();
}

void TQpAdjustmentTool::Localize()
{
    // The labels and explanation are set again as well, since they are built from localized
    // strings.
    if (Button) {
        const QString caption = LocalizedString(2969, QStringLiteral("Adjustment"));
        Button->setText(caption);
        Button->setToolTip(caption);
    }
    if (m_frame)
        m_frame->Localize();
    ShowLabels();
    ShowExplanation();
}

void TQpAdjustmentTool::SetRed(int value)
{
    // Goes through Set, so the change is recorded and OnChanged updates the labels and the
    // preview.
    m_red.Set(value);
}

void TQpAdjustmentTool::SetGreen(int value)
{
    m_green.Set(value);
}

void TQpAdjustmentTool::SetBlue(int value)
{
    m_blue.Set(value);
}

void TQpAdjustmentTool::SetExplanation(bool value)
{
    // Records nothing; ExplanationCheckBoxClick records before calling this.
    m_explanation = value;
    if (m_frame)
        m_frame->ShowSwitches(m_all, m_explanation, static_cast<int>(m_type));
    ShowExplanation();
}

void TQpAdjustmentTool::SetAll(bool value)
{
    m_all = value;
    if (m_frame)
        m_frame->ShowSwitches(m_all, m_explanation, static_cast<int>(m_type));
    // Example: with red at 12, turning All on makes green and blue 12. Turning All off leaves them
    // at that value.
    if (m_all) {
        m_green.Restore(m_red.Value());
        m_blue.Restore(m_red.Value());
    }
    ShowLabels();
    // Does nothing when the copied values equal those of the last pass.
    UpdatePreview();
}

void TQpAdjustmentTool::SetType(int value)
{
    // Values outside 0..3 are ignored, so m_type stays a valid index into kTypeWords.
    if (value < 0 || value > 3)
        return;
    m_type = static_cast<TAdjustmentType>(value);
    if (m_frame)
        m_frame->ShowSwitches(m_all, m_explanation, value);
    // The means are read again only while a preview runs.
    if (m_started)
        ComputeMeans();
    ShowLabels();
    // When the type changed, the pass reruns even though the slider values did not.
    UpdatePreview();
}

void TQpAdjustmentTool::Reset()
{
    // Each Set is recorded. With All on, the first Set copies 0 to green and blue through red's
    // handler, so the next two find nothing to change and return false.
    m_red.Set(0);
    m_green.Set(0);
    m_blue.Set(0);
}

void TQpAdjustmentTool::ComputeMeans()
{
    TQpPixels* pixels = m_previewDocument ? m_previewDocument->CurrentPixels() : nullptr;
    // Without a preview document or its pixels, the means are the default-constructed value.
    m_means = pixels ? ChannelMeans(*pixels) : TChannelMeans{};
}

void TQpAdjustmentTool::Start()
{
    TQpGraphicsDocument* document = QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    TQpPixels* pixels = document ? document->CurrentPixels() : nullptr;
    // Nothing happens while a preview runs, without an active image, or when the image is empty.
    if (m_started || !pixels || pixels->Width < 1 || pixels->Height < 1)
        return;
    TWaitCursor wait;
    int width = 0, height = 0;
    // A PreviewReduction result above 100 selects a copy reduced to width x height; otherwise a
    // full-size BGR24 copy is made.
    m_reduced = PreviewReduction(pixels->Width, pixels->Height, width, height) > 100;
    // The working copy is the tool's own: the document and its history never see the preview.
    const bool copied = m_reduced ? ReduceForPreview(*pixels, width, height, m_previewSource)
                                  : m_previewSource.SetFormatAndBounds(pfBGR24, pixels->GetBounds()) &&
                                        !m_previewSource.CopyFrom(*pixels).IsEmpty();
    // If either copy or the output buffer fails, DropPreview releases what was made and the tool
    // stays unstarted.
    if (!copied || !m_preview.SetFormatAndBounds(pfBGR24, m_previewSource.GetBounds())) {
        DropPreview();
        return;
    }
    // Set before ComputeMeans, which reads the means from this document.
    m_previewDocument = document;
    m_started = true;
    m_previewPasses = 0;
    ComputeMeans();
    // Differs from every real setting, so the first pass always runs.
    m_applied = {kAdjustmentMax + 1, 0, 0};
    // The explanation and the buttons are refreshed afterwards, so they reflect m_started.
    UpdatePreview();
    ShowExplanation();
    UpdateControls();
}

void TQpAdjustmentTool::UpdatePreview()
{
    if (!m_started)
        return;
    const TChannelValues values = Values();
    // The pass is skipped only when both the values and the type match the last pass.
    if (values == m_applied && m_type == m_appliedType)
        return;
    m_applied = values;
    m_appliedType = m_type;
    // Each pass reads the copy made at Start and writes m_preview, so passes never build on one
    // another.
    ApplyAdjustment(m_type, values, m_means, m_previewSource, m_preview);
    ++m_previewPasses;
    RepaintPreview();
}

void TQpAdjustmentTool::RepaintPreview()
{
    // The image area, whether the preview is painted over it or the image shows itself.
    for (int i = 0; i < ControlCount(); ++i)
        if (TQpGraphicsToolControl* control = Controls(i);
            control && m_previewDocument && &control->View().Document() == m_previewDocument)
            control->View().InvalidateDeviceRect(
                control->View().MapMode().SourceToTarget(m_previewDocument->CropRect()));
}

void TQpAdjustmentTool::DropPreview()
{
    // Repaint while the bounds are still known, then let the pixels go.
    RepaintPreview();
    m_started = false;
    m_reduced = false;
    m_previewDocument = nullptr;
    m_previewSource.Release();
    m_preview.Release();
}

void TQpAdjustmentTool::Finish()
{
    if (!m_started)
        return;
    // Kept before DropPreview clears m_previewDocument.
    TQpGraphicsDocument* document = m_previewDocument;
    TQpGraphicsView* view = document ? document->GraphicsView() : nullptr;
    DropPreview();
    if (view) {
        TWaitCursor wait;
        BeginDocumentEdit(view);
        TQpPixels* current = CurrentPixels();
        TQpPixelBuffer* before = UndoBase();
        // The undo base holds the image as it was, so the pass reads it and writes the current pixels.
        if (current && before &&
            ApplyAdjustment(m_type, Values(), m_means, *before, *current,
                            m_type == TAdjustmentType::Saturation ? ProgressMeter : nullptr))
            AddDirtyRect(current->GetBounds(), true);
        EndDocumentEdit();
        if (ProgressMeter)
            ProgressMeter->Start(0);
    }
    // Sets the sliders back to 0 only after the pass has read their values. With no preview
    // running, UpdatePreview then does nothing.
    Reset();
    ShowExplanation();
    UpdateControls();
}

void TQpAdjustmentTool::Cancel()
{
    if (!m_started)
        return;
    // The settings stay as they were; only the preview goes.
    DropPreview();
    ShowExplanation();
    UpdateControls();
}

void TQpAdjustmentTool::ShowLabels()
{
    if (!m_frame)
        return;
    const auto text = [](int id, const char* fallback, int value) {
        return LocalizedString(id, QLatin1String(fallback)) + QStringLiteral(": ") + Signed(value);
    };
    // With All on, the red slider drives every channel, so its label shows the type name instead
    // of Red. The green and blue rows are hidden.
    if (m_all)
        m_frame->RedLabel->setText(TypeName(m_type) + QStringLiteral(": ") + Signed(Red()));
    else
        m_frame->RedLabel->setText(text(2964, "Red", Red()));
    m_frame->GreenLabel->setText(text(2965, "Green", Green()));
    m_frame->BlueLabel->setText(text(2966, "Blue", Blue()));
    for (QWidget* widget :
         {static_cast<QWidget*>(m_frame->GreenLabel), static_cast<QWidget*>(m_frame->GreenSlider),
          static_cast<QWidget*>(m_frame->BlueLabel), static_cast<QWidget*>(m_frame->BlueSlider)})
        widget->setVisible(!m_all);
}

void TQpAdjustmentTool::ShowExplanation()
{
    if (!m_frame)
        return;
    const bool image = QpGraphicsEditor && QpGraphicsEditor->ActiveGraphicsDocument();
    QStringList lines;
    // The reduced-copy note comes first and appears only while a reduced preview runs.
    if (m_started && m_reduced)
        lines << LocalizedString(2915, QStringLiteral("The preview uses a reduced copy of the image."));
    if (m_started) {
        lines << LocalizedString(2919, QStringLiteral("Move the sliders to change the image."))
              << LocalizedString(2920,
                                 QStringLiteral("Press OK to keep the change or Cancel to discard it."));
    } else {
        lines << LocalizedString(2916,
                                 QStringLiteral("Choose brightness, contrast, gamma or saturation below."))
              << LocalizedString(2917, QStringLiteral("Then press \"")) +
                     LocalizedString(75, QStringLiteral("Start")) +
                     LocalizedString(2918, QStringLiteral("\" and move the sliders."));
    }
    m_frame->ExplanationBox->setPlainText(lines.join(QLatin1Char('\n')));
    // The box is shown only with Show Explanation on and an active document.
    m_frame->ExplanationBox->setVisible(m_explanation && image);
}

void TQpAdjustmentTool::UpdateControls()
{
    TQpGraphicsTool::UpdateControls();
    if (!m_frame)
        return;
    const bool checked = QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this;
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->CanActivateTool(this);
    const bool on = enabled && checked;
    const bool image = QpGraphicsEditor && QpGraphicsEditor->ActiveGraphicsDocument();
    // Example: with this tool active and an image open, only Start is enabled until it is pressed.
    // After that, OK and Cancel are enabled until Finish or Cancel.
    m_frame->StartButton->setEnabled(on && image && !m_started);
    m_frame->OkButton->setEnabled(on && image && m_started);
    m_frame->CancelButton->setEnabled(on && image && m_started);
    // While a preview runs, only the current type's button stays enabled; otherwise all four
    // follow `on`.
    for (std::size_t type = 0; type < m_frame->TypeButtons.size(); ++type)
        m_frame->TypeButtons[type]->setEnabled(on &&
                                               (!m_started || type == static_cast<std::size_t>(m_type)));
    m_frame->ExplanationBox->setVisible(m_explanation && image);
}

void TQpAdjustmentTool::LoadSettings(TQpSDFReader& reader)
{
    if (!reader.EnterNode(1, kSettingsGuid))
        return;
    // The channels are read before All, so turning All on then copies the loaded red onto green
    // and blue. Every value goes through the setters, so their handlers run.
    LoadToolSettings(reader, {&m_red, &m_green, &m_blue});
    std::int32_t value = 0;
    if (reader.ReadInteger(kExplanationValue, value))
        SetExplanation(value != 0);
    if (reader.ReadInteger(kAllValue, value))
        SetAll(value != 0);
    // A stored type of 7 becomes 3, and -2 becomes 0.
    if (reader.ReadInteger(kTypeValue, value))
        SetType(std::clamp(value, 0, 3));
    reader.LeaveNode();
}

void TQpAdjustmentTool::SaveSettings(TQpSDFWriter& writer)
{
    // Uses the node and ids that LoadSettings expects.
    writer.WriteBeginNode(1, kSettingsGuid);
    SaveToolSettings(writer, {&m_red, &m_green, &m_blue});
    writer.WriteInteger(kExplanationValue, m_explanation ? 1 : 0);
    writer.WriteInteger(kAllValue, m_all ? 1 : 0);
    writer.WriteInteger(kTypeValue, static_cast<int>(m_type));
    writer.WriteEndNode();
}

void TQpAdjustmentTool::Activated()
{
    TQpGraphicsTool::Activated();
    ShowExplanation();
    UpdateControls();
}

void TQpAdjustmentTool::Deactivated()
{
    // The preview is dropped before the base class handles deactivation.
    Cancel();
    TQpGraphicsTool::Deactivated();
}

void TQpAdjustmentTool::DocumentOpened(TQpGraphicsDocument* document)
{
    TQpGraphicsTool::DocumentOpened(document);
    // Any running preview is dropped when a document opens.
    Cancel();
    ShowExplanation();
}

void TQpAdjustmentTool::DocumentClosing(TQpGraphicsDocument* document)
{
    // Only closing the previewed document ends the preview.
    if (document == m_previewDocument)
        Cancel();
}

void TQpAdjustmentTool::ImageChanged(TQpGraphicsDocument* document, TQpGraphicsTool* tool, const TQpRect&)
{
    // Another tool's change to the previewed document cancels the preview; this tool's own edit
    // does not.
    if (tool != this && document == m_previewDocument)
        Cancel();
}

void TQpAdjustmentTool::RecordCommand(const char* suffix, const QString& args)
{
    // Without a recorder nothing is recorded. Example: suffix "Start" with demo name "Adjustment"
    // records "AdjustmentStart".
    if (IQpDemoPlayer* recorder = DemoRecorder())
        recorder->RecordCommand(DemoName() + QLatin1String(suffix), args);
}

void TQpAdjustmentTool::TypeButtonClick(int type)
{
    // Records only types 0..3, the same range SetType accepts.
    if (type >= 0 && type <= 3)
        RecordCommand(kTypeWords[type]);
    SetType(type);
}

void TQpAdjustmentTool::StartButtonClick()
{
    RecordCommand("Start");
    Start();
}

void TQpAdjustmentTool::OkButtonClick()
{
    // Recorded as "Finishing", the suffix that the FINISHING demo word handles.
    RecordCommand("Finishing");
    Finish();
}

void TQpAdjustmentTool::CancelButtonClick()
{
    RecordCommand("Cancel");
    Cancel();
}

void TQpAdjustmentTool::ResetButtonClick()
{
    RecordCommand("Reset");
    Reset();
}

void TQpAdjustmentTool::ExplanationCheckBoxClick(bool value)
{
    RecordCommand("Explanation", value ? QStringLiteral("1") : QStringLiteral("0"));
    SetExplanation(value);
}

void TQpAdjustmentTool::AllCheckBoxClick(bool value)
{
    RecordCommand("All", value ? QStringLiteral("1") : QStringLiteral("0"));
    SetAll(value);
}

TQpDemoWords TQpAdjustmentTool::DemoWords()
{
    // The frame pointer is read once; with no frame, every word has a null control.
    TQpAdjustmentFrame* frame = m_frame;
    const auto type = [this, frame](const char* suffix, int value) -> TQpDemoWord {
        return {suffix, [this, value](const TQpDemoParams&) { SetType(value); },
                frame ? frame->TypeButtons[static_cast<std::size_t>(value)] : nullptr};
    };
    // These words call the setters and actions directly rather than the click handlers, so they
    // record no command. The channel words still record through Set.
    TQpDemoWords words = {
        m_red.Word(),
        m_green.Word(),
        m_blue.Word(),
        {"EXPLANATION", [this](const TQpDemoParams& p) { SetExplanation(DemoBoolean(p, 0, m_explanation)); },
         frame ? frame->ExplanationCheckBox : nullptr},
        {"ALL", [this](const TQpDemoParams& p) { SetAll(DemoBoolean(p, 0, m_all)); },
         frame ? frame->AllCheckBox : nullptr},
        type("BRIGHTNESS", 0),
        type("CONTRAST", 1),
        type("GAMMA", 2),
        type("SATURATION", 3),
        {"RESET", [this](const TQpDemoParams&) { Reset(); }, frame ? frame->ResetButton : nullptr},
        {"START", [this](const TQpDemoParams&) { Start(); }, frame ? frame->StartButton : nullptr},
        {"CANCEL", [this](const TQpDemoParams&) { Cancel(); }, frame ? frame->CancelButton : nullptr},
        {"FINISHING", [this](const TQpDemoParams&) { Finish(); }, frame ? frame->OkButton : nullptr},
    };
    return words;
}
