/*
 * Builds the adjustment tool's option panel and forwards each button, check box and type-button
 * click to the matching handler of the tool while one is attached. The sliders are only created
 * and given a first range here; the tool binds them to its settings. ReleaseTool clears m_tool, so
 * clicks after that do nothing. ShowSwitches sets the check boxes and type buttons with m_showing
 * raised, and the three guarded connections ignore signals while it is raised.
 */
#include "tools/adjustment/AdjustmentFrame.h"

#include "framework/Localizer.h"
#include "tools/adjustment/AdjustmentTool.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Starts at -50..50 with a tick every 5. Binding a setting later replaces the range, and the tick
// interval is then derived from the setting's maximum.
QSlider* MakeSlider(QWidget* parent, const char* name)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(-50, 50);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(5);
    return slider;
}

// Returns the widget it was given, so creating and naming fit in one expression.
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TQpAdjustmentFrame::TQpAdjustmentFrame(TQpAdjustmentTool& tool, QWidget* parent)
    : TQpFrame(parent), m_tool(&tool)
{
    setObjectName(QStringLiteral("AdjustmentFrame"));
    TitleLabel = Named(new QLabel(this), "TitleLabel");
    // The bold font is a copy of the label's own font with only the weight changed.
    QFont title = TitleLabel->font();
    title.setBold(true);
    TitleLabel->setFont(title);

    ActionsGroup = Named(new QGroupBox(this), "ActionsGroup");
    StartButton = Named(new QPushButton(ActionsGroup), "StartButton");
    OkButton = Named(new QPushButton(ActionsGroup), "OkButton");
    CancelButton = Named(new QPushButton(ActionsGroup), "CancelButton");
    auto* actions = new QHBoxLayout(ActionsGroup);
    actions->addWidget(StartButton);
    actions->addWidget(OkButton);
    actions->addWidget(CancelButton);

    SettingsGroup = Named(new QGroupBox(this), "SettingsGroup");
    RedLabel = Named(new QLabel(SettingsGroup), "RedLabel");
    RedSlider = MakeSlider(SettingsGroup, "RedSlider");
    GreenLabel = Named(new QLabel(SettingsGroup), "GreenLabel");
    GreenSlider = MakeSlider(SettingsGroup, "GreenSlider");
    BlueLabel = Named(new QLabel(SettingsGroup), "BlueLabel");
    BlueSlider = MakeSlider(SettingsGroup, "BlueSlider");
    AllCheckBox = Named(new QCheckBox(SettingsGroup), "AllCheckBox");
    ResetButton = Named(new QPushButton(QStringLiteral("0"), SettingsGroup), "ResetButton");
    // Each label and slider spans both columns, and the All box and the reset button share the
    // last row.
    auto* settings = new QGridLayout(SettingsGroup);
    settings->addWidget(RedLabel, 0, 0, 1, 2);
    settings->addWidget(RedSlider, 1, 0, 1, 2);
    settings->addWidget(GreenLabel, 2, 0, 1, 2);
    settings->addWidget(GreenSlider, 3, 0, 1, 2);
    settings->addWidget(BlueLabel, 4, 0, 1, 2);
    settings->addWidget(BlueSlider, 5, 0, 1, 2);
    settings->addWidget(AllCheckBox, 6, 0);
    settings->addWidget(ResetButton, 6, 1);

    ExplanationCheckBox = Named(new QCheckBox(this), "ExplanationCheckBox");
    // Exclusive, so checking one type button unchecks the others. The ids 0 to 3 are the type
    // values the tool receives.
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->setExclusive(true);
    auto* types = new QHBoxLayout;
    static constexpr const char* kTypeNames[] = {"BrightnessButton", "ContrastButton", "GammaButton",
                                                 "SaturationButton"};
    // The order of kTypeNames must match kTypeTexts and kTypeDefaults in Localize, which are
    // indexed by the same number.
    for (int type = 0; type < 4; ++type) {
        auto* button = Named(new QToolButton(this), kTypeNames[type]);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_typeGroup->addButton(button, type);
        types->addWidget(button);
        TypeButtons[static_cast<std::size_t>(type)] = button;
    }
    ExplanationBox = Named(new QPlainTextEdit(this), "ExplanationBox");
    ExplanationBox->setReadOnly(true);
    ExplanationBox->setMaximumHeight(110);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(ActionsGroup);
    layout->addWidget(SettingsGroup);
    layout->addWidget(ExplanationCheckBox);
    layout->addLayout(types);
    layout->addWidget(ExplanationBox);
    layout->addStretch(1);

    // The push buttons need no m_showing guard, because ShowSwitches never touches them.
    connect(StartButton, &QPushButton::clicked, this, [this] {
        if (m_tool)
            m_tool->StartButtonClick();
    });
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (m_tool)
            m_tool->OkButtonClick();
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (m_tool)
            m_tool->CancelButtonClick();
    });
    connect(ResetButton, &QPushButton::clicked, this, [this] {
        if (m_tool)
            m_tool->ResetButtonClick();
    });
    // toggled also fires when ShowSwitches calls setChecked. The guard keeps that from reaching
    // the tool, which would record a command and set the value again.
    connect(AllCheckBox, &QCheckBox::toggled, this, [this](bool value) {
        if (!m_showing && m_tool)
            m_tool->AllCheckBoxClick(value);
    });
    connect(ExplanationCheckBox, &QCheckBox::toggled, this, [this](bool value) {
        if (!m_showing && m_tool)
            m_tool->ExplanationCheckBoxClick(value);
    });
    connect(m_typeGroup, &QButtonGroup::idClicked, this, [this](int type) {
        if (!m_showing && m_tool)
            m_tool->TypeButtonClick(type);
    });
    // Gives every captioned control its text once all widgets exist.
    Localize();
}

void TQpAdjustmentFrame::Localize()
{
    TitleLabel->setText(LocalizedString(2969, QStringLiteral("Adjustment")));
    ActionsGroup->setTitle(LocalizedString(2810, QStringLiteral("Actions")));
    SettingsGroup->setTitle(LocalizedString(2970, QStringLiteral("Settings")));
    StartButton->setText(LocalizedString(75, QStringLiteral("Start")));
    OkButton->setText(LocalizedString(1, QStringLiteral("OK")));
    CancelButton->setText(LocalizedString(2, QStringLiteral("Cancel")));
    AllCheckBox->setText(LocalizedString(2967, QStringLiteral("All")));
    ExplanationCheckBox->setText(LocalizedString(2968, QStringLiteral("Show Explanation")));
    static const int kTypeTexts[] = {2960, 2961, 2962, 2963};
    static const char* const kTypeDefaults[] = {"Brightness", "Contrast", "Gamma", "Saturation"};
    // Each type button's tooltip repeats its text.
    for (std::size_t type = 0; type < TypeButtons.size(); ++type) {
        const QString text = LocalizedString(kTypeTexts[type], QLatin1String(kTypeDefaults[type]));
        TypeButtons[type]->setText(text);
        TypeButtons[type]->setToolTip(text);
    }
}

void TQpAdjustmentFrame::ShowSwitches(bool all, bool explanation, int type)
{
    m_showing = true;
    AllCheckBox->setChecked(all);
    ExplanationCheckBox->setChecked(explanation);
    // A type outside 0..3 leaves the type buttons as they are.
    if (type >= 0 && type < static_cast<int>(TypeButtons.size()))
        TypeButtons[static_cast<std::size_t>(type)]->setChecked(true);
    // Lowered again so that later user clicks reach the tool.
    m_showing = false;
}
