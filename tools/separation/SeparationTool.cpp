/*
 * Covers building the separation tool, its settings, its frame handlers and its reactions to the
 * document's life. The constructor hooks each background setting so that a change first writes the
 * effect as it was into m_before and then pushes the new parameters into the region. Frame
 * handlers run an action or set a state and then write the matching demo word. The framework hooks
 * keep m_region attached to the current document's pixels. Strokes and ApplyRect fill m_before and
 * m_after, and CommitEdit turns them into one TQpSeparationCommandState per session.
 * DocumentSaving and DocumentSaved must run as a pair: the first puts the photo under the marks
 * into the pixels and keeps the marks, the second puts the marks back.
 */
#include "tools/separation/SeparationTool.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "framework/QpApplication.h"
#include "framework/ToolPanelModule.h"
#include "tools/separation/SeparationFrame.h"
#include "tools/separation/SeparationToolControl.h"

#include <QAction>
#include <QLabel>
#include <QSlider>
#include <algorithm>
#include <cstring>

// Set by the first tool constructed and cleared by the destructor only if it still points at that
// tool, so a second instance never takes it over.
TQpSeparationTool* QpSeparationTool = nullptr;

namespace {

constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{09DBB784-BB3E-49EE-A9FC-F31F762510F3}");
constexpr int kPanelWidth = 272;
constexpr int kDefaultSize = 25;

// Keys of the values inside the settings node. LoadSettings looks values up by these numbers, so
// changing one stops older saved settings from being read back.
enum TSettingsValue : std::uint32_t
{
    kSizeValue = 1,
    kEffectValue = 2,
    kBackgroundColorValue = 3,
    kBlurLevelValue = 4,
    kShadowLevelValue = 5,
    kMonochromeColorValue = 6,
    kAreaValue = 7,
    kRegimeValue = 8
};

} // namespace

TQpSeparationTool::TQpSeparationTool()
    : m_backgroundEffect(*this, {"BackgroundEffect", kEffectValue, 0, 3, 0}),
      m_backgroundColor(*this, {"BackgroundColor", kBackgroundColorValue, 0, 0xFFFFFF, 0xFFFFFF,
                                TQpToolSetting::TKind::Color}),
      m_blurLevel(*this, {"BlurRadius", kBlurLevelValue, 1, 5, 3}),
      m_shadowLevel(*this, {"Shadow", kShadowLevelValue, 1, 5, 3}),
      m_monochromeColor(*this, {"MonochromeColor", kMonochromeColorValue, 0, 0xFFFFFF, 0xFFFFFF,
                                TQpToolSetting::TKind::Color})
{
    // Only the first instance registers itself; later ones leave the global pointing at the first.
    if (!QpSeparationTool)
        QpSeparationTool = this;
    InstallCursors();
    CreateControls();
    SetSizeRange(1, 200);
    // OnChanging runs before the value changes, so m_before captures the old effect that undo
    // applies again. OnChanged then syncs the radio group and calls ApplyEffect, which returns at
    // once unless a result background is shown.
    m_backgroundEffect.OnChanging = [this] { m_before = EffectRecord(TSeparationRecord::kEffectParameter); };
    m_backgroundEffect.OnChanged = [this] {
        if (m_frame)
            m_frame->BackgroundEffectTntRadioGroup->SetItemIndex(BackgroundEffect());
        ApplyEffect();
    };
    // Each parameter is tied to the effect it belongs to, so only a change to the shown effect's
    // own parameter redraws the picture.
    WatchEffectSetting(m_backgroundColor, TBackgroundEffect::Color);
    WatchEffectSetting(m_shadowLevel, TBackgroundEffect::Shadow);
    WatchEffectSetting(m_blurLevel, TBackgroundEffect::Blur);
    WatchEffectSetting(m_monochromeColor, TBackgroundEffect::Monochrome);
    if (m_frame) {
        BindSizeTrackBar(m_frame->SizeTrackBar);
        m_backgroundColor.Bind(m_frame->ColorBox);
        m_shadowLevel.Bind(m_frame->ShadowTntTrackBar);
        m_blurLevel.Bind(m_frame->BlurRadiusTntTrackBar);
        m_monochromeColor.Bind(m_frame->MonochromeColorBox);
    }
    SetDrawMode(kContinuous);
    SetToolControlClass([](TQpGraphicsTool& tool, TQpGraphicsView& view) {
        return std::make_unique<TQpSeparationToolControl>(tool, view);
    });
    FitPanel();
    ApplySeparationDisplayModes(m_region, static_cast<TBackgroundEffect>(BackgroundEffect()));
    SetSize(kDefaultSize);
    // Assigned directly instead of through SetRegime, which leaves m_markingRegime at its kEdge
    // default, the same value.
    m_regime = kEdge;
    m_previousRegime = m_regime;
    m_area = kObject;
    if (m_frame) {
        m_frame->AreaButton(m_area)->setChecked(true);
        m_frame->SetFillImage(m_area);
        m_frame->RegimeEdgeTBXButton->setChecked(true);
    }
    ApplyBackgroundParameters(m_region, Background());
    // No step is pending after construction, so the first CommitEdit records nothing until an
    // action or stroke sets m_after.
    m_after = {};
}

void TQpSeparationTool::InstallCursors()
{
    // Cursor numbers 4 to 12: the plain fill, the fills of the four areas and the brushes of the four areas.
    const char* const cursors[] = {"Fill",  "FillEmpty", "FillObject", "FillBG", "FillUnknown",
                                   "Empty", "Object",    "BG",         "Unknown"};
    int index = 4;
    for (const char* cursor : cursors)
        InstallApplicationCursor(index++, QLatin1String(cursor));
}

TQpSeparationTool::~TQpSeparationTool()
{
    // The frame drops its reference to the tool before the tool goes away.
    if (m_frame)
        m_frame->ReleaseTool();
    if (QpSeparationTool == this)
        QpSeparationTool = nullptr;
}

void TQpSeparationTool::CreateControls()
{
    auto frame = std::make_unique<TQpSeparationFrame>(*this);
    m_frame = frame.get();
    CreateToolButton(QStringLiteral("Separation"), std::move(frame));
    // The title is made bold only when an option frame exists.
    if (OptionFrame) {
        QFont title = m_frame->TitleLabel->font();
        title.setBold(true);
        m_frame->TitleLabel->setFont(title);
    }
}

const TQpGuid& TQpSeparationTool::SettingsGuid() const
{
    return kSettingsGuid;
}

// ---------------------------------------------------------------------------------------------------------
// Setters

void TQpSeparationTool::SetArea(int area)
{
    // Out-of-range values from scripts or settings are clamped, for example 7 becomes 3
    // (kUnknown). An unchanged area returns early and leaves the buttons as they are.
    area = std::clamp(area, 0, 3);
    if (area == m_area)
        return;
    m_area = area;
    if (m_frame) {
        if (QToolButton* button = m_frame->AreaButton(area))
            button->setChecked(true);
        m_frame->SetFillImage(area);
    }
}

void TQpSeparationTool::SetRegime(int regime)
{
    // Clamped to 0..2. m_markingRegime remembers the last Edge or Full choice, which SaveSettings,
    // DocumentOpened and Done return to.
    m_regime = std::clamp(regime, 0, 2);
    if (m_regime != kEffect)
        m_markingRegime = m_regime;
    if (!m_frame)
        return;
    // Indexed by the regime, so the order must match kEdge, kFull and kEffect.
    QToolButton* buttons[] = {m_frame->RegimeEdgeTBXButton, m_frame->RegimeFullTBXButton,
                              m_frame->RegimeEffectTBXButton};
    buttons[m_regime]->setChecked(true);
}

void TQpSeparationTool::SetFillMode(bool value)
{
    m_fillMode = value;
    if (m_frame)
        m_frame->FillTBXButton->setChecked(value);
}

TBackgroundSettings TQpSeparationTool::Background() const
{
    // Built from the five settings in the field order of TBackgroundSettings.
    return {static_cast<TBackgroundEffect>(BackgroundEffect()), BackgroundColor(), ShadowLevel(), BlurLevel(),
            MonochromeColor()};
}

void TQpSeparationTool::RestoreBackground(const TBackgroundSettings& settings)
{
    m_backgroundEffect.Restore(static_cast<int>(settings.Effect));
    m_backgroundColor.Restore(settings.FillColor);
    m_shadowLevel.Restore(settings.ShadowLevel);
    m_blurLevel.Restore(settings.BlurLevel);
    m_monochromeColor.Restore(settings.TintColor);
    // The radio group is set here too, so the frame shows the restored effect after an undo or
    // redo.
    if (m_frame)
        m_frame->BackgroundEffectTntRadioGroup->SetItemIndex(BackgroundEffect());
}

void TQpSeparationTool::WatchEffectSetting(TQpToolSetting& setting, TBackgroundEffect effect)
{
    // Every parameter change overwrites m_before with the settings as they were before the change,
    // whichever effect is shown.
    setting.OnChanging = [this] { m_before = EffectRecord(TSeparationRecord::kEffectParameter); };
    setting.OnChanged = [this, effect] {
        // The region always gets the new parameters. For example, a blur change while Shadow is
        // shown updates the stored blur level but redraws nothing.
        ApplyBackgroundParameters(m_region, Background());
        if (static_cast<TBackgroundEffect>(BackgroundEffect()) == effect)
            ApplyEffect();
    };
}

// Only Kind and Background are set; MarkLabel, X and Y keep their zero defaults.
TSeparationRecord TQpSeparationTool::EffectRecord(TSeparationRecord::TKind kind) const
{
    TSeparationRecord record;
    record.Kind = kind;
    record.Background = Background();
    return record;
}

// ---------------------------------------------------------------------------------------------------------
// The frame's handlers

void TQpSeparationTool::RecordCommand(const char* suffix)
{
    if (IQpDemoPlayer* recorder = DemoRecorder())
        recorder->RecordCommand(DemoName() + QLatin1String(suffix), {});
}

// Writes a move to the word and then a line holding the word and the value, for example the Fill
// word followed by " 1".
void TQpSeparationTool::RecordValue(const char* suffix, long long value)
{
    if (IQpDemoPlayer* recorder = DemoRecorder()) {
        const QString word = DemoName() + QLatin1String(suffix);
        recorder->RecordMoveTo(word);
        recorder->RecordLine(word + QLatin1Char(' ') + QString::number(value));
    }
}

void TQpSeparationTool::AreaTXButtonClick(int tag)
{
    // The order follows TArea, and the clamp keeps the index inside this array.
    static const char* const kWords[] = {"Clearing", "Object", "Background", "Unknown"};
    tag = std::clamp(tag, 0, 3);
    SetArea(tag);
    RecordCommand(kWords[tag]);
}

// The regime is set and recorded first. SwitchToEdge then converts the region, and does nothing
// when no Object, Background or result label is present.
void TQpSeparationTool::RegimeEdgeTBXButtonClick()
{
    SetRegime(kEdge);
    RecordCommand("RegimeEdge");
    SwitchToEdge();
}

void TQpSeparationTool::RegimeFullTBXButtonClick()
{
    SetRegime(kFull);
    RecordCommand("RegimeFull");
    SwitchToFull();
}

void TQpSeparationTool::RegimeEffectTBXButtonClick()
{
    SetRegime(kEffect);
    // BeginStroke paints nothing in Effect, so fill mode is turned off here as well.
    SetFillMode(false);
    RecordCommand("RegimeEffect");
    SwitchToEffect();
}

void TQpSeparationTool::SeparateTBXButtonClick()
{
    Separate();
    RecordCommand("Separate");
}

void TQpSeparationTool::ClearTBXButtonClick()
{
    Clear();
    RecordCommand("Clear");
}

void TQpSeparationTool::SwapTBXButtonClick()
{
    Swap();
    RecordCommand("Swap");
}

void TQpSeparationTool::StoreTBXButtonClick()
{
    Store();
    RecordCommand("Store");
}

void TQpSeparationTool::DoneTBXButtonClick()
{
    Done();
    RecordCommand("Done");
}

void TQpSeparationTool::FillTBXButtonClick()
{
    // Read back from the button; without a frame, fill mode is off.
    m_fillMode = m_frame && m_frame->FillTBXButton->isChecked();
    RecordValue("Fill", m_fillMode ? 1 : 0);
}

void TQpSeparationTool::AbortTBXButtonClick()
{
    // Separate polls this checked state through AbortRequested and unchecks it when it finishes.
    if (m_frame)
        m_frame->AbortTBXButton->setChecked(true);
}

// ---------------------------------------------------------------------------------------------------------
// Framework

void TQpSeparationTool::Localize()
{
    if (Button) {
        const QString caption = LocalizedString(2838, QStringLiteral("Separation"));
        Button->setText(caption);
        Button->setToolTip(caption);
    }
    if (m_frame)
        m_frame->Localize();
    FitPanel();
}

void TQpSeparationTool::FitPanel()
{
    // The frame's captions in the current language may need more than the usual width.
    constexpr int kFrameMargins = 32; // the panel's own margins around the frame
    // Example: a frame needing 260 gives 292, wider than 272, so the panel grows to 292. The panel
    // only ever grows here.
    const int width = std::max(kPanelWidth, m_frame ? m_frame->NeededWidth() + kFrameMargins : 0);
    if (QpToolPanelModule && QpToolPanelModule->PanelWidth() < width)
        QpToolPanelModule->SetPanelWidth(width);
}

void TQpSeparationTool::LoadSettings(TQpSDFReader& reader)
{
    // Without this node nothing is changed and the current values stay.
    if (!reader.EnterNode(1, SettingsGuid()))
        return;
    std::int32_t value = 0;
    // Clamped to the 1..200 range that the constructor sets.
    if (reader.ReadInteger(kSizeValue, value))
        SetSize(std::clamp(value, MinSize(), MaxSize()));
    LoadToolSettings(
        reader, {&m_backgroundEffect, &m_backgroundColor, &m_blurLevel, &m_shadowLevel, &m_monochromeColor});
    if (reader.ReadInteger(kAreaValue, value))
        SetArea(value);
    // Effect needs a result of this session; older settings may still hold it.
    if (reader.ReadInteger(kRegimeValue, value) && value != kEffect) {
        SetRegime(value);
        // Kept equal to the loaded regime, so no regime change is pending after loading.
        m_previousRegime = m_regime;
    }
    reader.LeaveNode();
}

void TQpSeparationTool::SaveSettings(TQpSDFWriter& writer)
{
    writer.WriteBeginNode(1, SettingsGuid());
    writer.WriteInteger(kSizeValue, Size());
    SaveToolSettings(
        writer, {&m_backgroundEffect, &m_backgroundColor, &m_blurLevel, &m_shadowLevel, &m_monochromeColor});
    writer.WriteInteger(kAreaValue, m_area);
    // The marking regime is saved instead of m_regime, so Effect is never written.
    writer.WriteInteger(kRegimeValue, m_markingRegime);
    writer.WriteEndNode();
}

void TQpSeparationTool::UpdateControls()
{
    TQpBrushTool::UpdateControls();
    if (!m_frame)
        return;
    const bool checked = QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this;
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->CanActivateTool(this);
    TQpGraphicsDocument* document = QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    // The second flag enables the frame only while the tool is both usable and active. The third
    // is true when no edit session is running on the active document.
    m_frame->UpdateControls(*this, enabled && checked, !(document && document->EditSessionActive()));

    // The Edge regime marks with Cleaning and Unknown, the Full regime with Cleaning, Object and Background.
    if (m_regime == kEdge && (m_area == kObject || m_area == kBackground))
        SetArea(kUnknown);
    else if (m_regime == kFull && m_area == kUnknown)
        SetArea(kObject);

    // While the tool is active, it is locked whenever the region holds anything and unlocked once
    // the region is empty.
    if (checked && QpGraphicsEditor) {
        if (m_region.IsEmpty())
            QpGraphicsEditor->UnlockTool();
        else
            QpGraphicsEditor->LockTool();
    }
    ShowStepHint(checked);
}

void TQpSeparationTool::CommitEdit()
{
    TQpGraphicsDocument* document = Document();
    if (!document)
        return;
    // Clipped to the document, so a dirty rectangle reaching past the image still sizes the step
    // correctly.
    const TQpRect dirty = IntersectRect(document->DirtyRect(), {0, 0, document->Width(), document->Height()});
    // A stroke that changed no label leaves m_after at kNothing, because BeginStroke resets it and
    // only ApplyRect sets it again. Such a session adds no undo step.
    if (dirty.IsEmpty() || m_after.Kind == TSeparationRecord::kNothing)
        return;
    // The command state copies its snapshots in bands and calls KeepAlive between them, which
    // processes messages only while a step's host is running.
    document->AddCommand(
        std::make_unique<TQpSeparationCommandState>(*this, dirty, *document, [this] { KeepAlive(); }));
    // Recorded once: a later session of this tool must set its own records.
    m_after = {};
}

void TQpSeparationTool::BeginDocumentEdit(TQpGraphicsView* view)
{
    TQpBrushTool::BeginDocumentEdit(view);
    UpdateControls();
}

void TQpSeparationTool::DocumentOpened(TQpGraphicsDocument* document)
{
    TQpBrushTool::DocumentOpened(document);
    AttachRegion(document);
    // The region is attached before it is cleared, so the clear acts on the new photo's field.
    m_region.ClearAll();
    // A new photo has no result to show: it starts with marking.
    if (m_regime == kEffect) {
        SetRegime(m_markingRegime);
        m_previousRegime = m_regime;
    }
}

void TQpSeparationTool::DocumentClosed(TQpGraphicsDocument* document)
{
    TQpBrushTool::DocumentClosed(document);
    // Only now: a cancelled close keeps the marks and the result as they were.
    if (document && m_region.Pixels() == document->CurrentPixels())
        m_region.Attach(nullptr);
}

void TQpSeparationTool::DocumentSaving(TQpGraphicsDocument* document)
{
    // The marks are drawn into the pixels; the file gets the photo beneath them. A shown result is the
    // picture the user chose and is saved as it is.
    m_hiddenPixels.clear();
    // Nothing is hidden when the region belongs to another document, is empty, or shows a result.
    if (!document || m_region.Pixels() != document->CurrentPixels() || m_region.IsEmpty() ||
        m_region.HasLabel(kLabelResultObject) || m_region.HasLabel(kLabelResultBackground))
        return;
    // Every label except Unmarked, so the rectangle bounds all the visible marks.
    TLabelSet marks;
    marks.set();
    marks.reset(kLabelUnmarked);
    const TQpRect rect = m_region.BoundsOfSet(marks);
    TQpPixels& pixels = *m_region.Pixels();
    // An empty rectangle leaves m_hiddenPixels empty, so DocumentSaved then does nothing.
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // Three bytes per pixel in blue, green, red order; for example, a rectangle 100 wide needs 300
    // bytes per row.
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Width()) * 3;
    m_hiddenPixels.resize(rowBytes * static_cast<std::size_t>(rect.Height()));
    for (int y = rect.Top; y < rect.Bottom; ++y)
        std::memcpy(m_hiddenPixels.data() + static_cast<std::size_t>(y - rect.Top) * rowBytes,
                    pixels.PixelPtr(rect.Left, y), rowBytes);
    m_hiddenRect = rect;
    // Sized to the region's full height because UnderlyingColumn fills a whole column; only the
    // rows inside the rectangle are written back.
    std::vector<TBgr> column(static_cast<std::size_t>(m_region.Height()));
    for (int x = rect.Left; x < rect.Right; ++x) {
        m_region.UnderlyingColumn(x, column.data());
        for (int y = rect.Top; y < rect.Bottom; ++y) {
            std::uint8_t* p = pixels.PixelPtr(x, y);
            p[0] = column[static_cast<std::size_t>(y)].Blue;
            p[1] = column[static_cast<std::size_t>(y)].Green;
            p[2] = column[static_cast<std::size_t>(y)].Red;
        }
    }
}

void TQpSeparationTool::DocumentSaved(TQpGraphicsDocument* document)
{
    // Marks are put back only if DocumentSaving hid some and the region is still on this
    // document's pixels.
    if (m_hiddenPixels.empty() || !document || m_region.Pixels() != document->CurrentPixels())
        return;
    TQpPixels& pixels = *m_region.Pixels();
    const std::size_t rowBytes = static_cast<std::size_t>(m_hiddenRect.Width()) * 3;
    for (int y = m_hiddenRect.Top; y < m_hiddenRect.Bottom; ++y)
        std::memcpy(pixels.PixelPtr(m_hiddenRect.Left, y),
                    m_hiddenPixels.data() + static_cast<std::size_t>(y - m_hiddenRect.Top) * rowBytes,
                    rowBytes);
    m_hiddenPixels.clear();
}

bool TQpSeparationTool::PhotoColor(TQpGraphicsDocument* document, TQpPoint point, int& red, int& green,
                                   int& blue) const
{
    // False for any point outside the region or when the region is not on this document, so
    // callers must not use the colour values then.
    if (!document || m_region.Pixels() != document->CurrentPixels() || m_region.IsEmpty() || point.X < 0 ||
        point.Y < 0 || point.X >= m_region.Width() || point.Y >= m_region.Height())
        return false;
    const TBgr colour = m_region.UnderlyingColor(point.X, point.Y);
    red = colour.Red;
    green = colour.Green;
    blue = colour.Blue;
    return true;
}

void TQpSeparationTool::SetToolVisible(bool value)
{
    // The frame is only hidden here and never shown.
    if (m_frame && !value)
        m_frame->setVisible(false);
    if (Button)
        Button->setVisible(value);
    TQpBrushTool::SetToolVisible(value);
}

void TQpSeparationTool::ImageChanged(TQpGraphicsDocument* document, TQpGraphicsTool* tool,
                                     const TQpRect& rect)
{
    TQpBrushTool::ImageChanged(document, tool, rect);
    // Any tool's step may have replaced the pixels' storage; the same size keeps the marks.
    AttachRegion(document);
}

void TQpSeparationTool::Activated()
{
    TQpBrushTool::Activated();
    if (OptionFrame && Visible())
        OptionFrame->raise();
    if (QpGraphicsEditor)
        AttachRegion(QpGraphicsEditor->ActiveGraphicsDocument());
}

bool TQpSeparationTool::BeginStroke(TQpDrawToolControl* control, Qt::MouseButton button,
                                    Qt::KeyboardModifiers shift)
{
    TQpGraphicsDocument& document = control->View().Document();
    // A step of any tool is running (a separation processing messages among them): its records stay.
    if (document.EditSessionActive())
        return false;
    bool started = false;
    // Painting happens only in Edge or Full, outside fill mode, and with the region attached. The
    // records below are reset even when no stroke starts.
    if (m_regime != kEffect && !m_fillMode && AttachRegion(&document))
        started = TQpBrushTool::BeginStroke(control, button, shift);
    // m_before stays kStroke and m_after stays kNothing until ApplyRect actually changes a label.
    m_before = {};
    m_before.Kind = TSeparationRecord::kStroke;
    m_after = {};
    return started;
}

void TQpSeparationTool::ApplyRect(const TQpRect& rect)
{
    const TQpPixelMask& mask = BrushMask();
    // Clipped to the painted rectangle, the brush mask and the region, so every point visited lies
    // in all three.
    const TQpRect area = IntersectRect(IntersectRect(rect, mask.GetBounds()), m_region.Bounds());
    const auto label = static_cast<std::uint8_t>(m_area);
    for (int x = area.Left; x < area.Right; ++x)
        for (int y = area.Top; y < area.Bottom; ++y) {
            const std::uint8_t* value = mask.ValuePtr(x, y);
            // A null or zero mask value marks a point outside the brush. SetLabel's result alone
            // decides whether the stroke counts as a step.
            if (value && *value != 0 && m_region.SetLabel(x, y, label)) {
                m_before.Kind = TSeparationRecord::kStroke;
                m_after.Kind = TSeparationRecord::kStroke;
            }
        }
}

void TQpSeparationTool::EndStroke()
{
    TQpBrushTool::EndStroke();
    // Fill mode lasts for one stroke only and is off once that stroke ends.
    SetFillMode(false);
}
