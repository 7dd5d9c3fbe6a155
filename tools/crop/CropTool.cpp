#include "tools/crop/CropTool.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "documents/QpGraphicsEditor.h"
#include "framework/Localizer.h"
#include "tools/crop/CropCommandState.h"
#include "tools/crop/CropFrame.h"

#include <QAction>
#include <QPushButton>

namespace {

// Both crop tools once wrote a node under this identifier; only this one has a value to keep, so only
// this one writes it, and a reader never meets an empty twin first.
constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{FA533C1A-B74B-486B-BB5E-7AEA47608D79}");
constexpr std::uint32_t kOptionsValue = 1;

} // namespace

TQpCropTool::TQpCropTool()
{
    SetDemoName(QStringLiteral("Crop"));
    SetExclusiveSession(true);
    auto frame = std::make_unique<TQpCropFrame>();
    m_frame = frame.get();
    CreateToolButton(DemoName(), std::move(frame));
    SetOptions(false);
    SetToolVisible(false);
}

TQpCropTool::~TQpCropTool() = default;

void TQpCropTool::Crop(const TQpRect& rect)
{
    if (TQpGraphicsView* view = QpGraphicsEditor ? QpGraphicsEditor->ActiveView() : nullptr)
        CropAsOneStep(*this, *view, rect);
}

void TQpCropTool::SetOptions(bool value)
{
    m_options = value;
    if (m_frame)
        m_frame->ShowOptionsCaption(value);
}

void TQpCropTool::Localize()
{
    if (Button) {
        const QString caption = LocalizedString(135, QStringLiteral("Crop"));
        Button->setText(caption);
        Button->setToolTip(caption);
    }
    if (m_frame) {
        m_frame->Localize();
        m_frame->ShowOptionsCaption(m_options);
    }
}

void TQpCropTool::LoadSettings(TQpSDFReader& reader)
{
    if (!reader.EnterNode(1, kSettingsGuid))
        return;
    std::int32_t value = 0;
    if (reader.ReadInteger(kOptionsValue, value))
        SetOptions(value != 0);
    reader.LeaveNode();
}

void TQpCropTool::SaveSettings(TQpSDFWriter& writer)
{
    writer.WriteBeginNode(1, kSettingsGuid);
    writer.WriteInteger(kOptionsValue, m_options ? 1 : 0);
    writer.WriteEndNode();
}

TQpDemoWords TQpCropTool::DemoWords()
{
    // Only points: the visible crop tool, created first, answers these words as commands.
    return {
        {"PERFORM", nullptr, m_frame ? m_frame->CropButton : nullptr},
        {"CANCEL", nullptr, m_frame ? m_frame->CancelButton : nullptr},
    };
}
