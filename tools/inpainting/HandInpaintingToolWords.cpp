// The hand inpainting tool's script words: one table gives the actions and the frame targets.

#include "tools/inpainting/HandInpaintingFrame.h"
#include "tools/inpainting/HandInpaintingTool.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Each entry names a script word, its action and the frame control it targets; entries with an
// empty action only mark a target. The adjustment range 0 to 2 is clamped again by SetAdjustment.
TQpDemoWords TQpHandInpaintingTool::DemoWords()
{
    TQpHandInpaintingFrame* frame = m_frame;
    // A missing argument counts as 0 (off).
    TQpDemoWords words = {
        {"ADJUSTMENT",
         [this](const TQpDemoParams& params) { SetAdjustment(DemoInteger(params, 0, 0, 0, 2)); },
         frame->AdjustmentTBXCheckBox},
        {"AREAREFLECTION",
         [this](const TQpDemoParams& params) {
             SetReflection(DemoInteger(params, 0, 0, 0, kReflections - 1));
         }},
        {"AUTOREFLECTION",
         [this](const TQpDemoParams& params) { SetAutoReflection(DemoBoolean(params, 0, false)); },
         frame->AutoReflectionTBXCheckBox},
        {"LONGDEFECT", [this](const TQpDemoParams& params) { SetLongDefect(DemoBoolean(params, 0, false)); },
         frame->LongDefectTBXCheckBox},
        {"ANTIALIASING",
         [this](const TQpDemoParams& params) { SetAntiAliasing(DemoBoolean(params, 0, false)); },
         frame->AntiAliasingTBXCheckBox},
        {"CANCELBUTTON", [this](const TQpDemoParams&) { Cancel(); }, frame->CancelTBXButton},
        {"TARGETIMAGE", {}, frame->TargetImage},
    };
    // Kept in tag order, since the loop pairs each name with the reflection button of the same
    // index.
    static const char* const kUpperNames[kReflections] = {
        "ARNORTHSPEEDBUTTON", "ARNORTHREFLEXSPEEDBUTTON", "AREASTSPEEDBUTTON", "AREASTREFLEXSPEEDBUTTON",
        "ARSOUTHSPEEDBUTTON", "ARSOUTHREFLEXSPEEDBUTTON", "ARWESTSPEEDBUTTON", "ARWESTREFLEXSPEEDBUTTON"};
    // The reflection buttons get target words only; AREAREFLECTION selects among them.
    for (int tag = 0; tag < kReflections; ++tag)
        words.push_back({kUpperNames[tag], {}, frame->ReflectionButtons[static_cast<std::size_t>(tag)]});
    return words;
}
