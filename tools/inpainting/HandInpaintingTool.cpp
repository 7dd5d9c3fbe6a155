/*
 * Runs the hand inpainting tool's two-phase cycle. Outside source mode, pointer moves redraw a
 * loupe of the image around the pointer. The first click chooses the target square, opens an edit
 * session, builds a correlator from the current pixels, the undo base and the brush mask, and
 * enters source mode. Each later move takes the square under the pointer as source, and
 * RefreshPreview transfers it into the current pixels and redraws the target's part of the
 * preview; the second click commits and Cancel undoes the session's step. Option setters and
 * checkbox handlers raise m_needsPrepare, which RefreshPreview consumes by re-preparing the
 * correlator once.
 */
#include "tools/inpainting/HandInpaintingTool.h"

#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/Localizer.h"
#include "framework/ToolPanelModule.h"
#include "tools/inpainting/HandInpaintingFrame.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {

// Brush size range and default, applied by the constructor through SetSizeRange and SetSize.
constexpr int kMinSize = 10;
constexpr int kMaxSize = 100;
constexpr int kDefaultSize = 25;
// Width asked of the tool panel module when the tool is built.
constexpr int kPanelWidth = 264;
// Upper bound of PreviewMagnification, also returned for a non-positive size.
constexpr int kMaxMagnification = 6;
// Outside the image the preview is this grey.
constexpr std::uint8_t kOutside = 64;
// The last repair stays on screen until the pointer is farther than this from the commit.
constexpr double kCommitRadius = 3;

// Null without an editor; RefreshLoupe and Cancel use it when the tool holds no document of its
// own.
TQpGraphicsDocument* ActiveDocument()
{
    return QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
}

} // namespace

// Example: pointer (100, 50) and size 25 give (25 + 1) / 2 = 13, so the square spans (87, 37) to
// (112, 62) with the pointer at column 13 of 0..24; size 24 gives 12 and (88, 38) to (112, 62).
TQpRect InpaintingSquare(TQpPoint pointer, int size)
{
    const int left = pointer.X - (size + 1) / 2;
    const int top = pointer.Y - (size + 1) / 2;
    return {left, top, left + size, top + size};
}

// Example: size 100 gives 240 / 100 / 1.1 = 2.18, truncated to 2; size 25 gives 8.72, clamped to
// 6. Dividing by 1.1 keeps the preview side about a tenth larger than the square, leaving a margin
// around the target.
int PreviewMagnification(int size)
{
    if (size <= 0)
        return kMaxMagnification;
    const double fit =
        std::trunc(TQpHandInpaintingTool::kPreviewControlSide / static_cast<double>(size) / 1.1);
    return std::clamp(static_cast<int>(fit), 1, kMaxMagnification);
}

// Integer division: size 25 gives 240 / 6 = 40, size 100 gives 240 / 2 = 120.
int PreviewSide(int size)
{
    return TQpHandInpaintingTool::kPreviewControlSide / PreviewMagnification(size);
}

// The frame is made first because ConfigureSimple and every setter write into it; m_frame keeps a
// raw pointer after ownership moves to CreateToolButton. ResizePreview runs last, so the preview
// starts at the default size's side of 40.
TQpHandInpaintingTool::TQpHandInpaintingTool()
{
    auto frame = std::make_unique<TQpHandInpaintingFrame>(*this);
    m_frame = frame.get();
    CreateToolButton(QStringLiteral("HandInpainting"), std::move(frame));
    SetSizeRange(kMinSize, kMaxSize);
    SetSize(kDefaultSize);
    BindSizeTrackBar(m_frame->SizeTrackBar);
    SetDemoName(QStringLiteral("HandInpainting"));
    SetDrawMode(kDabOnPress);
    SetToolControlClass([](TQpGraphicsTool& tool, TQpGraphicsView& view) {
        return std::make_unique<TQpHandInpaintingToolControl>(tool, view);
    });
    SetExclusiveSession(true);
    ConfigureSimple(true);
    if (QpToolPanelModule)
        QpToolPanelModule->SetPanelWidth(kPanelWidth);
    ResizePreview();
}

// Clears the frame's back pointer so a frame still alive after the tool holds no pointer to it.
TQpHandInpaintingTool::~TQpHandInpaintingTool()
{
    if (m_frame)
        m_frame->ReleaseTool();
}

// Restores the default options. On the first call LongDefect and AntiAliasing already hold true,
// so the setters leave m_needsPrepare unchanged; only the reflection panel's visibility comes from
// the caller.
void TQpHandInpaintingTool::ConfigureSimple(bool reflectionPanelVisible)
{
    m_frame->OptionsPanel->hide();
    SetAdjustment(TAreaCorrelator::kModeColour);
    SetReflection(0);
    SetAutoReflection(true);
    m_reflectionPanelVisible = reflectionPanelVisible;
    m_frame->AreaReflectionPanel->setVisible(reflectionPanelVisible);
    SetLongDefect(true);
    SetAntiAliasing(true);
    SetToolVisible(true);
}

// Out-of-range indices are clamped before indexing the button array: 9 becomes 7 and -1 becomes 0.
void TQpHandInpaintingTool::SetReflection(int index)
{
    m_reflection = std::clamp(index, 0, kReflections - 1);
    m_frame->ReflectionButtons[static_cast<std::size_t>(m_reflection)]->setChecked(true);
}

void TQpHandInpaintingTool::SetAdjustment(int mode)
{
    // Unchecking the box runs its handler, which makes the mode 0: brightness-only stays only when the
    // box was unchecked already.
    m_adjustment = std::clamp(mode, TAreaCorrelator::kModeCopy, TAreaCorrelator::kModeColour);
    m_frame->AdjustmentTBXCheckBox->setChecked(m_adjustment == TAreaCorrelator::kModeColour);
}

void TQpHandInpaintingTool::SetAutoReflection(bool value)
{
    m_autoReflection = value;
    m_frame->AutoReflectionTBXCheckBox->setChecked(value);
}

// Preparation is flagged only on a real change, so setting the same value again does not redo it.
void TQpHandInpaintingTool::SetLongDefect(bool value)
{
    if (m_longDefect != value)
        m_needsPrepare = true;
    m_longDefect = value;
    m_frame->LongDefectTBXCheckBox->setChecked(value);
}

void TQpHandInpaintingTool::SetAntiAliasing(bool value)
{
    if (m_antiAliasing != value)
        m_needsPrepare = true;
    m_antiAliasing = value;
    m_frame->AntiAliasingTBXCheckBox->setChecked(value);
}

// The mode only goes to Transfer on each refresh and plays no part in Prepare, so unlike the other
// handlers this one does not set m_needsPrepare.
void TQpHandInpaintingTool::AdjustmentTBXCheckBoxChange(bool checked)
{
    m_adjustment = checked ? TAreaCorrelator::kModeColour : TAreaCorrelator::kModeCopy;
    RecordValue("Adjustment", "Adjustment", QString::number(m_adjustment));
}

// Unlike SetAntiAliasing, flags preparation even when the value is unchanged.
void TQpHandInpaintingTool::AntiAliasingTBXCheckBoxChange(bool checked)
{
    m_antiAliasing = checked;
    m_needsPrepare = true;
    RecordValue("AntiAliasing", "AntiAliasing", QString::number(checked ? 1 : 0));
}

void TQpHandInpaintingTool::LongDefectTBXCheckBoxChange(bool checked)
{
    m_longDefect = checked;
    m_needsPrepare = true;
    RecordValue("LongDefect", "LongDefect", QString::number(checked ? 1 : 0));
}

// Takes effect at the next UpdateSource, which then chooses the reflection itself.
void TQpHandInpaintingTool::AutoReflectionTBXCheckBoxChange(bool checked)
{
    m_autoReflection = checked;
    RecordValue("AutoReflection", "AutoReflection", QString::number(checked ? 1 : 0));
}

// The tag is the button's index in ReflectionButtons; after clamping it also selects the recorded
// point name. The preview is not redrawn here.
void TQpHandInpaintingTool::arNorthSpeedButtonClick(int tag)
{
    m_reflection = std::clamp(tag, 0, kReflections - 1);
    RecordValue(TQpHandInpaintingFrame::kReflectionNames[m_reflection], "AreaReflection",
                QString::number(m_reflection));
}

// Ignored under auto reflection because UpdateSource would overwrite the choice. The ends do not
// wrap: stepping +1 from 7 stays at 7. UpdateSource does nothing outside source mode.
void TQpHandInpaintingTool::StepReflection(int direction)
{
    if (m_autoReflection)
        return;
    if (direction > 0 && m_reflection < kReflections - 1)
        SetReflection(m_reflection + 1);
    else if (direction < 0 && m_reflection > 0)
        SetReflection(m_reflection - 1);
    UpdateSource();
}

void TQpHandInpaintingTool::EnsureSession(TQpGraphicsView* view)
{
    if (!view && QpGraphicsEditor)
        view = QpGraphicsEditor->ActiveView();
    if (view && !view->Document().EditSessionActive())
        BeginDocumentEdit(view);
}

// True when the target overlaps the image at all; a square from (-20, -20) to (5, 5) counts as
// inside.
bool TQpHandInpaintingTool::TargetInImage() const
{
    const TQpGraphicsDocument* document = Document();
    return document && !IntersectRect(m_target, {0, 0, document->Width(), document->Height()}).IsEmpty();
}

// Without a view, the click neither chooses nor commits.
void TQpHandInpaintingTool::ToggleSourceMode(TQpGraphicsView* view)
{
    if (!view && QpGraphicsEditor)
        view = QpGraphicsEditor->ActiveView();
    if (!view)
        return;
    if (m_sourceMode)
        Commit();
    else
        ChooseTarget(view);
}

// The target uses the size current at the click; ResizePreview runs before RefreshPreview so the
// margin matches that size. The history position is taken before EnsureSession, so the session's
// own step lies past m_stepsBefore.
void TQpHandInpaintingTool::ChooseTarget(TQpGraphicsView* view)
{
    TQpGraphicsDocument& document = view->Document();
    m_target = InpaintingSquare(m_pointer, Size());
    ResizePreview();
    m_source = m_target;
    m_stepsBefore = document.History().Position();
    EnsureSession(view);
    // The session did not land on this view's document, so source mode is not entered.
    if (Document() != &document)
        return;
    if (TargetInImage()) {
        m_correlator = std::make_unique<TAreaCorrelator>(m_target, *CurrentPixels(), *UndoBase(),
                                                         TAreaCorrelator::kToolSquaredRadius);
        // The mask's extra row and column of an even size lie outside the square and are skipped.
        for (int x = m_target.Left; x < m_target.Right; ++x)
            for (int y = m_target.Top; y < m_target.Bottom; ++y) {
                // A null value pointer counts as unmasked.
                const std::uint8_t* value = m_mask.ValuePtr(x - m_target.Left, y - m_target.Top);
                m_correlator->SetMask(x, y, value && *value != 0 ? 1 : 0);
            }
        // A new correlator is unprepared, so the next refresh must prepare it.
        m_needsPrepare = true;
        // The source is the target itself: the footprint shows the image as it was.
        RefreshPreview({m_target.Left, m_target.Top}, 0, TAreaCorrelator::kModeCopy, true);
    } else {
        // A target wholly outside the image still enters source mode, but without a correlator
        // moves only mark the target dirty.
        m_correlator.reset();
    }
    AddDirtyRect(m_target, false);
    m_sourceMode = true;
}

void TQpHandInpaintingTool::UpdateSource()
{
    if (!m_sourceMode)
        return;
    // The source square follows the pointer at the same size as the target.
    m_source = InpaintingSquare(m_pointer, Size());
    EnsureSession(View());
    if (!Document())
        return;
    if (m_correlator && TargetInImage()) {
        if (m_autoReflection)
            SetReflection(m_correlator->BestReflection(m_source));
        RefreshPreview({m_source.Left, m_source.Top}, m_reflection, m_adjustment, false);
    }
    AddDirtyRect(m_target, false);
}

// Preparation runs in a fixed order: Prepare, then the optional minority-colour removal, then the
// optional seam weights.
void TQpHandInpaintingTool::RefreshPreview(TQpPoint sourceTopLeft, int orientation, int mode, bool whole)
{
    if (!Document() || !m_correlator)
        return;
    if (m_needsPrepare) {
        m_correlator->Prepare();
        if (m_longDefect)
            m_correlator->RemoveMinorityColours(TAreaCorrelator::kToolMinorityFraction);
        if (m_antiAliasing)
            m_correlator->ComputeSeamWeights();
        m_needsPrepare = false;
    }
    m_correlator->Transfer(sourceTopLeft.X, sourceTopLeft.Y, orientation, m_antiAliasing, mode,
                           TAreaCorrelator::kToolOrder);
    const int side = m_preview.width();
    // Example: preview side 40 and target width 25 give margin 7, so the target occupies preview
    // cells 7 to 31 on both axes; the width serves for both axes because the target is square.
    const int margin = (side - m_target.Width()) / 2;
    const TQpRect only = whole
                             ? TQpRect{0, 0, side, side}
                             : TQpRect{margin, margin, margin + m_target.Width(), margin + m_target.Height()};
    DrawPreview(*CurrentPixels(), m_target.Left - margin, m_target.Top - margin, only);
}

// Only the cells of `only` that lie inside the preview are written; image pixels are read as bytes
// 2, 1, 0 into the preview's red, green and blue, and points off the image become kOutside grey.
void TQpHandInpaintingTool::DrawPreview(const TQpPixels& pixels, int left, int top, const TQpRect& only)
{
    const TQpRect area = IntersectRect(only, {0, 0, m_preview.width(), m_preview.height()});
    const TQpRect image = pixels.GetBounds();
    for (int j = area.Top; j < area.Bottom; ++j) {
        std::uint8_t* row = m_preview.scanLine(j);
        const int y = top + j;
        for (int i = area.Left; i < area.Right; ++i) {
            const int x = left + i;
            std::uint8_t* out = row + 3 * i;
            if (x >= image.Left && x < image.Right && y >= image.Top && y < image.Bottom) {
                const std::uint8_t* in = pixels.PixelPtr(x, y);
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else {
                out[0] = out[1] = out[2] = kOutside;
            }
        }
    }
    ShowPreview();
}

// Nearest-neighbour scaling turns each preview cell into a solid block, for example 40 cells at
// magnification 6.
void TQpHandInpaintingTool::ShowPreview()
{
    m_frame->TargetImage->setPixmap(QPixmap::fromImage(m_preview.scaled(
        kPreviewControlSide, kPreviewControlSide, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

// Reallocates only when the side changes, so the current contents survive an unchanged side; a new
// bitmap starts all grey.
void TQpHandInpaintingTool::ResizePreview()
{
    const int side = PreviewSide(Size());
    if (m_preview.width() == side)
        return;
    m_preview = QImage(side, side, QImage::Format_RGB888);
    m_preview.fill(QColor(kOutside, kOutside, kOutside));
}

// After a commit the loupe holds still while the pointer stays within kCommitRadius: a move of (2,
// 2) is 2.83 away and is skipped, while (3, 1) is 3.16 away and redraws.
void TQpHandInpaintingTool::RefreshLoupe()
{
    if (m_sourceMode)
        return;
    if (m_commitPointValid && std::hypot(static_cast<double>(m_pointer.X - m_commitPoint.X),
                                         static_cast<double>(m_pointer.Y - m_commitPoint.Y)) <= kCommitRadius)
        return;
    TQpGraphicsDocument* document = ActiveDocument();
    if (!document)
        return;
    // Before the first edit the undo base is the current image; asking for it would copy the photo.
    const TQpPixels* pixels = document->CopiesShared() ? document->CurrentPixels() : &document->UndoBase();
    if (!pixels)
        return;
    const int side = m_preview.width();
    // The pointer sits at the preview's centre cell, side / 2.
    DrawPreview(*pixels, m_pointer.X - side / 2, m_pointer.Y - side / 2, {0, 0, side, side});
}

// The commit point is only recorded when a session existed to end.
void TQpHandInpaintingTool::Commit()
{
    if (Document()) {
        EndDocumentEdit();
        m_commitPoint = m_pointer;
        m_commitPointValid = true;
    }
    m_sourceMode = false;
    // Its pixel windows belong to the session that just ended.
    m_correlator.reset();
}

// The document is captured before EndDocumentEdit runs. The undo happens only when a target was
// chosen and history has moved past m_stepsBefore; the cancel is recorded even when nothing is
// undone.
void TQpHandInpaintingTool::Cancel()
{
    const bool targetChosen = m_sourceMode;
    m_sourceMode = false;
    m_correlator.reset();
    TQpGraphicsDocument* document = Document() ? Document() : ActiveDocument();
    if (Document())
        EndDocumentEdit();
    // Only the step of this target goes: never one that was there before it.
    if (targetChosen && document && document->History().Position() > m_stepsBefore && QpGraphicsEditor &&
        QpGraphicsEditor->CanUndo())
        QpGraphicsEditor->Undo();
    RecordValue("CancelButton", "CancelButton", QString());
}

void TQpHandInpaintingTool::Activated()
{
    TQpBrushTool::Activated();
    // Brings the option frame forward only while the tool is visible.
    if (OptionFrame && Visible())
        OptionFrame->raise();
}

void TQpHandInpaintingTool::SetToolVisible(bool value)
{
    // Only hiding touches the frame here; showing is left to the base class.
    if (m_frame && !value)
        m_frame->hide();
    TQpBrushTool::SetToolVisible(value);
}

// A new document discards any pending target and forgets the commit point, so the next move
// redraws the loupe immediately.
void TQpHandInpaintingTool::DocumentOpened(TQpGraphicsDocument* document)
{
    TQpBrushTool::DocumentOpened(document);
    m_sourceMode = false;
    m_correlator.reset();
    m_frame->TargetImage->show();
    m_commitPointValid = false;
    ResizePreview();
}

void TQpHandInpaintingTool::DocumentClosing(TQpGraphicsDocument* document)
{
    // The session is ended only when the closing document is the tool's own; the preview is hidden
    // until a document opens.
    if (Document() == document)
        EndDocumentEdit();
    m_sourceMode = false;
    m_correlator.reset();
    m_frame->TargetImage->hide();
}

void TQpHandInpaintingTool::CancelPending()
{
    if (m_sourceMode)
        Cancel();
    TQpBrushTool::CancelPending();
}

void TQpHandInpaintingTool::SizeChanged()
{
    // During source mode the preview keeps its side, because the target's margin was fixed from
    // the size at the click.
    TQpBrushTool::SizeChanged();
    if (m_sourceMode)
        return;
    const int side = m_preview.width();
    ResizePreview();
    // The loupe is redrawn only when the side actually changed and the preview is showing.
    if (m_preview.width() != side && m_frame->TargetImage->isVisible())
        RefreshLoupe();
}

// Sets the tool button's caption and tooltip from the localized string, then lets the frame
// localize its own controls.
void TQpHandInpaintingTool::Localize()
{
    const QString caption = LocalizedString(2450, QStringLiteral("Hand Inpainting"));
    if (Button) {
        Button->setText(caption);
        Button->setToolTip(caption);
    }
    m_frame->Localize();
}

void TQpHandInpaintingTool::UpdateControls()
{
    TQpBrushTool::UpdateControls();
    const bool checked = QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this;
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->CanActivateTool(this);
    const bool on = enabled && checked;
    // The size is locked while a target is chosen, and Cancel is enabled only then; both need the
    // tool to be active and allowed.
    m_frame->SizeLabel->setEnabled(on && !m_sourceMode);
    m_frame->SizeTrackBar->setEnabled(on && !m_sourceMode);
    m_frame->SizeLabel->setText(LocalizedString(154, QStringLiteral("Size")) + QStringLiteral(": ") +
                                QString::number(Size()));
    m_frame->CancelTBXButton->setEnabled(on && m_sourceMode);
    m_frame->OptionsPanel->hide();
}

// With the demo name set in the constructor, the adjustment handler writes
// "HandInpaintingAdjustment 2", and an empty value such as Cancel's writes the bare word.
void TQpHandInpaintingTool::RecordValue(const char* point, const char* suffix, const QString& value)
{
    IQpDemoPlayer* recorder = DemoRecorder();
    if (!recorder)
        return;
    recorder->RecordMoveTo(DemoName() + QLatin1String(point));
    const QString word = DemoName() + QLatin1String(suffix);
    recorder->RecordLine(value.isEmpty() ? word : word + QLatin1Char(' ') + value);
}
