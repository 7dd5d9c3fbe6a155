/*
 * Keeps one tool setting as an int and sends every change through Admit, which masks colours to 24
 * bits, clamps or refuses out-of-range integers, and reports whether anything changes. Set is fed
 * by the bound slider, the colour box, Load and script words. It runs OnChanging, stores the
 * value, shows it, records it and then runs OnChanged. Restore and SetRange change the value
 * without recording it. Show pushes the value to whichever control is bound, and the QPointer
 * fields become null once a control is destroyed.
 */
#include "tools/ToolSetting.h"

#include "core/QpSDF.h"
#include "documents/QpGraphicsTool.h"
#include "framework/ColorBox.h"

#include <QSlider>
#include <algorithm>
#include <limits>

namespace {

constexpr long long kColorMask = 0xFFFFFF;

} // namespace

TQpToolSetting::TQpToolSetting(TQpGraphicsTool& tool, const TDescription& description)
    : m_tool(tool), m_description(description), m_minimum(description.Minimum),
      m_maximum(description.Maximum), m_value(description.Default),
      // The word table matches upper case; the recorded line keeps the suffix's own case.
      m_upperSuffix(QByteArray(description.Suffix).toUpper())
{
}

TQpToolSetting::~TQpToolSetting()
{
    // The frame and its controls outlive the tool.
    if (m_slider)
        QObject::disconnect(m_slider, nullptr, &m_tool, nullptr);
    if (m_colorBox)
        m_colorBox->OnSelect = nullptr;
}

// Takes a long long so that values beyond int are clamped before the narrowing store. Example with
// range 0..100: 150 becomes 100 under Clamp and is refused under Ignore. As a colour, 0xFF123456
// becomes 0x123456.
bool TQpToolSetting::Admit(long long& value) const
{
    if (m_description.Kind == TKind::Color)
        value &= kColorMask;
    else if (m_description.OutOfRange == TOutOfRange::Ignore && (value < m_minimum || value > m_maximum))
        return false;
    else
        value = std::clamp<long long>(value, m_minimum, m_maximum);
    return value != m_value;
}

void TQpToolSetting::Restore(long long value)
{
    if (!Admit(value))
        return;
    m_value = static_cast<int>(value);
    Show();
}

bool TQpToolSetting::Set(long long value)
{
    if (!Admit(value))
        return false;
    // OnChanging runs while the old value is still stored.
    if (OnChanging)
        OnChanging();
    m_value = static_cast<int>(value);
    Show();
    Record();
    if (OnChanged)
        OnChanged();
    return true;
}

void TQpToolSetting::SetRange(int minimum, int maximum)
{
    if (minimum > maximum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    if (m_slider) {
        m_slider->setRange(minimum, maximum);
        // A maximum of 50 gives a tick every 5. Below 10 the division gives 0, and the interval
        // stays as it was.
        if (maximum / 10 > 0)
            m_slider->setTickInterval(maximum / 10);
    }
    const int clamped = std::clamp(m_value, minimum, maximum);
    // Runs both handlers but never Record.
    if (clamped != m_value) {
        if (OnChanging)
            OnChanging();
        m_value = clamped;
        Show();
        if (OnChanged)
            OnChanged();
    }
}

void TQpToolSetting::Bind(QSlider* slider)
{
    // Cuts only the old slider's links to the tool, so a replaced slider no longer sets this
    // value.
    if (m_slider)
        QObject::disconnect(m_slider, nullptr, &m_tool, nullptr);
    m_slider = slider;
    if (!slider)
        return;
    // Set before connecting: narrowing the range moves the position, which is no user's choice.
    slider->setRange(m_minimum, m_maximum);
    slider->setValue(m_value);
    if (m_maximum / 10 > 0)
        slider->setTickInterval(m_maximum / 10);
    // Later moves by the user come through Set and are therefore recorded.
    QObject::connect(slider, &QSlider::valueChanged, &m_tool, [this](int value) { Set(value); });
}

void TQpToolSetting::Bind(TQpColorBox* colorBox)
{
    if (m_colorBox)
        m_colorBox->OnSelect = nullptr;
    m_colorBox = colorBox;
    if (!colorBox)
        return;
    colorBox->SetColor(ColorValue());
    // Colour choices go through Set, where Admit masks them to 24 bits.
    colorBox->OnSelect = [this](std::uint32_t color) { Set(color); };
}

QWidget* TQpToolSetting::Control() const
{
    if (m_slider)
        return m_slider;
    return m_colorBox;
}

void TQpToolSetting::Show()
{
    // A slider's own signal comes back into Set with the value already stored, and ends there.
    if (m_slider)
        m_slider->setValue(m_value);
    if (m_colorBox)
        m_colorBox->SetColor(ColorValue());
}

void TQpToolSetting::Record() const
{
    IQpDemoPlayer* recorder = m_tool.DemoRecorder();
    // With no recorder or an empty demo name, nothing is recorded. Example: demo name
    // "Adjustment", suffix "Red" and value 12 give the line "AdjustmentRed 12". Under MoveAndLine,
    // a move to "AdjustmentRed" comes first.
    if (!recorder || m_tool.DemoName().isEmpty())
        return;
    const QString word = m_tool.DemoName() + QLatin1String(m_description.Suffix);
    if (m_description.Recording == TRecording::MoveAndLine)
        recorder->RecordMoveTo(word);
    recorder->RecordLine(word + QLatin1Char(' ') + QString::number(m_value));
}

void TQpToolSetting::Load(TQpSDFReader& reader)
{
    std::int32_t value = 0;
    // Id 0 is neither read nor written. Loading goes through Set, so the range applies and the
    // change is recorded and announced. A stored colour of -1 becomes 0xFFFFFFFF and then
    // 0xFFFFFF.
    if (m_description.SettingsId != 0 && reader.ReadInteger(m_description.SettingsId, value))
        // A colour is stored as the bits of an unsigned value; a level as a signed one.
        Set(m_description.Kind == TKind::Color ? static_cast<long long>(static_cast<std::uint32_t>(value))
                                               : static_cast<long long>(value));
}

void TQpToolSetting::Save(TQpSDFWriter& writer) const
{
    if (m_description.SettingsId != 0)
        writer.WriteInteger(m_description.SettingsId, m_value);
}

TQpDemoWord TQpToolSetting::Word()
{
    // The word's text points into m_upperSuffix, so it stays valid as long as the setting lives.
    // The control is taken at the moment Word is called.
    return {m_upperSuffix.constData(),
            [this](const TQpDemoParams& params) {
                if (m_description.Kind == TKind::Color) {
                    // Under Keep, a colour word with no parameters does nothing. Otherwise the
                    // description's default is passed as the fallback colour.
                    if (!params.empty() || m_description.Missing == TMissing::Default)
                        Set(DemoColor(params, 0, static_cast<std::uint32_t>(m_description.Default)));
                    return;
                }
                // The full int range is accepted here, and the setting's own range is left to
                // Admit.
                const std::optional<int> value =
                    DemoInteger(params, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
                if (value)
                    Set(*value);
                else if (m_description.Missing == TMissing::Default)
                    Set(m_description.Default);
            },
            Control()};
}

void LoadToolSettings(TQpSDFReader& reader, std::initializer_list<TQpToolSetting*> settings)
{
    // Each setting reads its own id, so a value missing from the section leaves only that setting
    // unchanged.
    for (TQpToolSetting* setting : settings)
        setting->Load(reader);
}

void SaveToolSettings(TQpSDFWriter& writer, std::initializer_list<const TQpToolSetting*> settings)
{
    for (const TQpToolSetting* setting : settings)
        setting->Save(writer);
}
