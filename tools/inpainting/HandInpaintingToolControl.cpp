// The hand inpainting tool's control in one view: a click chooses the target or commits, moves follow
// the source or the loupe, the wheel and Ctrl+arrows step the reflection while a source is chosen, and
// the keys of the frame's switches.

#include "documents/QpGraphicsView.h"
#include "tools/inpainting/HandInpaintingFrame.h"
#include "tools/inpainting/HandInpaintingTool.h"

#include <QCheckBox>
#include <QCursor>
#include <QPushButton>

namespace {

// Key values as KeyDown receives them, compared against its key argument.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyPageUp = 33;
constexpr int kKeyPageDown = 34;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

// The screen-pointer nudge of each navigation key, in steps.
QPoint NudgeOf(int key)
{
    // Diagonal keys nudge in both axes: Page Up goes right and up, Home left and up. Any other key
    // yields a null point, which KeyDown reports as unhandled.
    switch (key) {
    case kKeyPageUp:
        return {1, -1};
    case kKeyPageDown:
        return {1, 1};
    case kKeyEnd:
        return {-1, 1};
    case kKeyHome:
        return {-1, -1};
    case kKeyLeft:
        return {-1, 0};
    case kKeyUp:
        return {0, -1};
    case kKeyRight:
        return {1, 0};
    case kKeyDown:
        return {0, 1};
    default:
        return {};
    }
}

// Callers follow with UpdateSource so the preview reflects the flipped option.
void Toggle(QCheckBox* box)
{
    box->setChecked(!box->isChecked());
}

} // namespace

TQpHandInpaintingTool* TQpHandInpaintingToolControl::InpaintingTool() const
{
    // Null when the control's tool is of another type, and every handler then reports unhandled.
    return dynamic_cast<TQpHandInpaintingTool*>(Tool());
}

// While active, presses of every button are consumed, but only the left button acts; the pointer
// is stored first because ChooseTarget reads it.
bool TQpHandInpaintingToolControl::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    TQpHandInpaintingTool* tool = InpaintingTool();
    if (!Active() || !tool)
        return false;
    // The footprint is never painted as a stroke: the click only chooses or commits.
    if (button == Qt::LeftButton) {
        const TQpPoint at = View().ClientToImage(point);
        tool->SetPointer(at);
        MoveBrush(at);
        tool->ToggleSourceMode(&View());
    }
    return true;
}

bool TQpHandInpaintingToolControl::MouseMove(Qt::KeyboardModifiers shift, QPoint point)
{
    TQpHandInpaintingTool* tool = InpaintingTool();
    if (!Active() || !tool)
        return false;
    tool->SetPointer(View().ClientToImage(point));
    if (tool->SourceMode())
        tool->UpdateSource();
    else
        tool->RefreshLoupe();
    // The base handler runs after the tool so the brush outline also follows the pointer.
    return TQpBrushToolControl::MouseMove(shift, point);
}

bool TQpHandInpaintingToolControl::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    // The click already acted on the press, so the release is only consumed.
    return Active() && InpaintingTool();
}

bool TQpHandInpaintingToolControl::MouseWheel(Qt::KeyboardModifiers shift, int direction, QPoint point)
{
    TQpHandInpaintingTool* tool = InpaintingTool();
    if (!Active() || !tool)
        return false;
    // Outside source mode the wheel keeps the base brush behaviour.
    if (!tool->SourceMode())
        return TQpBrushToolControl::MouseWheel(shift, direction, point);
    tool->StepReflection(direction);
    return true;
}

bool TQpHandInpaintingToolControl::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    TQpHandInpaintingTool* tool = InpaintingTool();
    if (!Active() || !tool)
        return false;
    TQpHandInpaintingFrame& frame = *tool->Frame();
    const bool control = shift.testFlag(Qt::ControlModifier);
    if (control) {
        switch (key) {
        case kKeyLeft:
        case kKeyDown:
        case kKeyUp:
        case kKeyRight: {
            // Left and Down step by -1, Up and Right by +1; outside source mode the same keys
            // change the size by one.
            const int direction = key == kKeyLeft || key == kKeyDown ? -1 : 1;
            if (tool->SourceMode())
                tool->StepReflection(direction);
            else
                tool->SetSize(tool->Size() + direction);
            return true;
        }
        case 'A':
            Toggle(frame.AdjustmentTBXCheckBox);
            tool->UpdateSource();
            return true;
        case 'N':
            Toggle(frame.AntiAliasingTBXCheckBox);
            tool->UpdateSource();
            return true;
        case 'R':
            // Auto reflection is toggled only while the reflection panel is shown, but the source
            // is refreshed either way.
            if (!frame.AreaReflectionPanel->isHidden())
                Toggle(frame.AutoReflectionTBXCheckBox);
            tool->UpdateSource();
            return true;
        case 'Z':
            // The Cancel button is enabled only in source mode while the tool is active, so Ctrl+Z
            // and Escape do nothing otherwise.
            if (frame.CancelTBXButton->isEnabled())
                tool->Cancel();
            return true;
        default:
            break;
        }
    }
    // Control combinations not handled above fall through, so Ctrl+Home still nudges the cursor.
    switch (key) {
    case kKeyEnter:
        tool->ToggleSourceMode(&View());
        return true;
    case kKeyEscape:
        if (frame.CancelTBXButton->isEnabled())
            tool->Cancel();
        return true;
    default:
        break;
    }
    const QPoint nudge = NudgeOf(key);
    if (nudge.isNull())
        return false;
    // Shift multiplies the nudge by 5: Shift+Page Up moves the screen cursor by (5, -5).
    const int step = shift.testFlag(Qt::ShiftModifier) ? 5 : 1;
    QCursor::setPos(QCursor::pos() + nudge * step);
    return true;
}
