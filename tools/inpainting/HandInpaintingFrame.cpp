/*
 * Builds the hand inpainting tool's frame: a bold, underlined title, a size slider, a fixed-height
 * panel with the preview and Cancel, a hidden options panel, the adjustment checkboxes, and eight
 * exclusive reflection buttons with an Auto checkbox below them. Each control's change goes to a
 * handler on the tool through m_tool, checked for null on every call. The signals are connected
 * only after the initial states are set, and Localize fills the texts last.
 */
#include "tools/inpainting/HandInpaintingFrame.h"

#include "framework/Localizer.h"
#include "tools/inpainting/HandInpaintingTool.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same widget, so creating and naming a control fit in one
// expression.
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Arrows for the eight orientations: the patch's top turned to north, east, south or west, plain or
// mirrored.
const char* const kReflectionGlyphs[8] = {"\u2191", "\u21be", "\u2192", "\u21c0",
                                          "\u2193", "\u21c2", "\u2190", "\u21bc"};

} // namespace

// A button's tag is its index here, its id in ReflectionGroup and its grid column, and it matches
// kReflectionGlyphs at the same index.
const char* const TQpHandInpaintingFrame::kReflectionNames[8] = {
    "arNorthSpeedButton", "arNorthReflexSpeedButton", "arEastSpeedButton", "arEastReflexSpeedButton",
    "arSouthSpeedButton", "arSouthReflexSpeedButton", "arWestSpeedButton", "arWestReflexSpeedButton"};

TQpHandInpaintingFrame::TQpHandInpaintingFrame(TQpHandInpaintingTool& tool, QWidget* parent)
    : TQpFrame(parent), m_tool(&tool)
{
    setObjectName(QStringLiteral("HandInpaintingFrame"));
    TitleLabel = Named(new QLabel(this), "TitleLabel");
    QFont title = TitleLabel->font();
    title.setBold(true);
    title.setUnderline(true);
    TitleLabel->setFont(title);
    SizeLabel = Named(new QLabel(this), "SizeLabel");
    SizeTrackBar = Named(new QSlider(Qt::Horizontal, this), "SizeTrackBar");
    SizeTrackBar->setTickPosition(QSlider::TicksBelow);
    SizeTrackBar->setTickInterval(10);

    ImagePanel = Named(new QWidget(this), "ImagePanel");
    // The fixed height of 273 holds Cancel, which spans from y 248 to 272 below the preview placed
    // at (4,4).
    ImagePanel->setFixedHeight(273);
    TargetImage = Named(new QLabel(ImagePanel), "TargetImage");
    // The preview is a square with a side of kPreviewControlSide, the same width as Cancel below
    // it.
    TargetImage->setGeometry(4, 4, TQpHandInpaintingTool::kPreviewControlSide,
                             TQpHandInpaintingTool::kPreviewControlSide);
    CancelTBXButton = Named(new QPushButton(ImagePanel), "CancelTBXButton");
    CancelTBXButton->setGeometry(4, 248, TQpHandInpaintingTool::kPreviewControlSide, 24);

    OptionsPanel = Named(new QWidget(this), "OptionsPanel");
    LongDefectTBXCheckBox = Named(new QCheckBox(OptionsPanel), "LongDefectTBXCheckBox");
    (new QVBoxLayout(OptionsPanel))->addWidget(LongDefectTBXCheckBox);
    // The options panel is hidden at start.
    OptionsPanel->hide();

    AdjustmentPanel = Named(new QWidget(this), "AdjustmentPanel");
    AdjustmentTBXCheckBox = Named(new QCheckBox(AdjustmentPanel), "AdjustmentTBXCheckBox");
    AntiAliasingTBXCheckBox = Named(new QCheckBox(AdjustmentPanel), "AntiAliasingTBXCheckBox");
    // Anti-aliasing starts checked and hidden. Because the connection is made later, this
    // setChecked does not reach the tool.
    AntiAliasingTBXCheckBox->setChecked(true);
    AntiAliasingTBXCheckBox->hide();
    auto* adjustment = new QVBoxLayout(AdjustmentPanel);
    adjustment->setContentsMargins(0, 0, 0, 0);
    adjustment->addWidget(AdjustmentTBXCheckBox);
    adjustment->addWidget(AntiAliasingTBXCheckBox);

    AreaReflectionPanel = Named(new QWidget(this), "AreaReflectionPanel");
    ReflectionGroup = new QButtonGroup(this);
    ReflectionGroup->setExclusive(true);
    auto* reflections = new QGridLayout(AreaReflectionPanel);
    reflections->setContentsMargins(0, 0, 0, 0);
    // All eight buttons share one row and one exclusive group, so only one orientation can be
    // checked at a time.
    for (int tag = 0; tag < TQpHandInpaintingTool::kReflections; ++tag) {
        auto* button = Named(new QToolButton(AreaReflectionPanel), kReflectionNames[tag]);
        button->setCheckable(true);
        button->setText(QString::fromUtf8(kReflectionGlyphs[tag]));
        button->setFixedSize(28, 28);
        ReflectionGroup->addButton(button, tag);
        reflections->addWidget(button, 0, tag);
        ReflectionButtons[static_cast<std::size_t>(tag)] = button;
    }
    // North starts checked. This sends nothing to the tool, because idClicked comes from clicks
    // and the connection is not yet made.
    ReflectionButtons[0]->setChecked(true);
    AutoReflectionTBXCheckBox = Named(new QCheckBox(AreaReflectionPanel), "AutoReflectionTBXCheckBox");
    // Auto takes the second row and spans all eight button columns.
    reflections->addWidget(AutoReflectionTBXCheckBox, 1, 0, 1, TQpHandInpaintingTool::kReflections);

    auto* layout = new QVBoxLayout(this);
    // Panels are stacked in this order from the top, and the stretch keeps them packed upward.
    for (QWidget* widget : {static_cast<QWidget*>(TitleLabel), static_cast<QWidget*>(SizeLabel),
                            static_cast<QWidget*>(SizeTrackBar), ImagePanel, OptionsPanel, AdjustmentPanel,
                            AreaReflectionPanel})
        layout->addWidget(widget);
    layout->addStretch(1);

    // Each checkbox sends its new state to the tool's matching handler; changes made before these
    // connections are not sent.
    connect(AdjustmentTBXCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_tool)
            m_tool->AdjustmentTBXCheckBoxChange(on);
    });
    connect(AntiAliasingTBXCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_tool)
            m_tool->AntiAliasingTBXCheckBoxChange(on);
    });
    connect(LongDefectTBXCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_tool)
            m_tool->LongDefectTBXCheckBoxChange(on);
    });
    connect(AutoReflectionTBXCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_tool)
            m_tool->AutoReflectionTBXCheckBoxChange(on);
    });
    // Every reflection button goes to the same handler, with the button's tag from 0 to 7 telling
    // them apart.
    connect(ReflectionGroup, &QButtonGroup::idClicked, this, [this](int tag) {
        if (m_tool)
            m_tool->arNorthSpeedButtonClick(tag);
    });
    connect(CancelTBXButton, &QPushButton::clicked, this, [this] {
        if (m_tool)
            m_tool->CancelTBXButtonClick();
    });
    // Localize runs after every widget exists, because it writes to all of them.
    Localize();
}

void TQpHandInpaintingFrame::Localize()
{
    const QString caption = LocalizedString(2450, QStringLiteral("Hand Inpainting"));
    TitleLabel->setText(caption);
    CancelTBXButton->setText(LocalizedString(2, QStringLiteral("Cancel")));
    LongDefectTBXCheckBox->setText(LocalizedString(2451, QStringLiteral("Long Defect")));
    AdjustmentTBXCheckBox->setText(LocalizedString(2453, QStringLiteral("Adjustment")));
    AntiAliasingTBXCheckBox->setText(QStringLiteral("AntiAliasing"));
    AutoReflectionTBXCheckBox->setText(LocalizedString(562, QStringLiteral("Auto")));
    // The checkbox shows the short "Auto" caption, and its tooltip gives the longer description.
    AutoReflectionTBXCheckBox->setToolTip(
        LocalizedString(2457, QStringLiteral("Auto Select Best Reflection")));
}
