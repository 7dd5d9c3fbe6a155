/*
 * Builds the free rotation tool's option frame in code. It holds a bold title, a wrapped
 * description, the auto-crop check box, and a group with the Finishing and Cancel buttons, stacked
 * vertically. Each widget signal calls the tool through m_tool, which ReleaseTool sets to null, so
 * clicks after that reach nothing. ShowAutoCrop changes the box under the m_showing guard, so the
 * tool can show its value without its own change handler running. Localize fills every text from
 * LocalizedString, with English fallbacks.
 */
#include "tools/rotation/Rotation3Frame.h"

#include "framework/CommonDataModule.h"
#include "framework/Localizer.h"
#include "tools/rotation/Rotation3Tool.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a text-beside-icon tool button with a fixed vertical size. The icon is set only when
// CommonDataModule exists; without it the button shows text only.
QToolButton* MakeButton(QWidget* parent, const char* name, int image)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (CommonDataModule)
        button->setIcon(CommonDataModule->ToolbarImages.Icon(image));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return button;
}

} // namespace

TQpRotation3Frame::TQpRotation3Frame(TQpRotation3Tool& tool, QWidget* parent)
    : TQpFrame(parent), m_tool(&tool)
{
    setObjectName(QStringLiteral("Rotation3Frame"));
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    DescriptionLabel = new QLabel(this);
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    DescriptionLabel->setWordWrap(true);
    AutoCropTBXCheckBox = new QCheckBox(this);
    AutoCropTBXCheckBox->setObjectName(QStringLiteral("AutoCropTBXCheckBox"));
    ActionsTntGroupBox = new QGroupBox(this);
    ActionsTntGroupBox->setObjectName(QStringLiteral("ActionsTntGroupBox"));
    FinishingTBXButton = MakeButton(ActionsTntGroupBox, "FinishingTBXButton", 52);
    CancelTBXButton = MakeButton(ActionsTntGroupBox, "CancelTBXButton", 7);

    auto* actions = new QHBoxLayout(ActionsTntGroupBox);
    actions->addWidget(FinishingTBXButton);
    actions->addWidget(CancelTBXButton);
    actions->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(DescriptionLabel);
    layout->addWidget(AutoCropTBXCheckBox);
    layout->addWidget(ActionsTntGroupBox);
    layout->addStretch(1);

    // Programmatic changes made in ShowAutoCrop are ignored here. Otherwise SetAutoCrop →
    // ShowAutoCrop → toggled would call back into the tool and record a demo line that the user
    // never triggered.
    connect(AutoCropTBXCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_showing && m_tool)
            m_tool->AutoCropTBXCheckBoxChange(checked);
    });
    connect(FinishingTBXButton, &QToolButton::clicked, this, [this] {
        if (m_tool)
            m_tool->FinishingTBXButtonClick();
    });
    connect(CancelTBXButton, &QToolButton::clicked, this, [this] {
        if (m_tool)
            m_tool->CancelTBXButtonClick();
    });
    // Called last, once every widget exists, because Localize sets texts on all of them.
    Localize();
}

void TQpRotation3Frame::Localize()
{
    TitleLabel->setText(LocalizedString(2822, QStringLiteral("Rotation")));
    DescriptionLabel->setText(LocalizedString(
        2940, QStringLiteral("Draw a line along something that should be level or upright.")));
    AutoCropTBXCheckBox->setText(LocalizedString(2906, QStringLiteral("Auto Crop When Finishing")));
    ActionsTntGroupBox->setTitle(LocalizedString(2810, QStringLiteral("Actions")));
    FinishingTBXButton->setText(LocalizedString(2905, QStringLiteral("Finishing")));
    CancelTBXButton->setText(LocalizedString(2, QStringLiteral("Cancel")));
}

// The flag brackets only setChecked, since the toggled signal is delivered during that call. No
// text is set and the check box is never disabled here.
void TQpRotation3Frame::ShowAutoCrop(bool value)
{
    m_showing = true;
    AutoCropTBXCheckBox->setChecked(value);
    m_showing = false;
}

// The check box and the two buttons are enabled separately. UpdateControls passes actions only
// while a rotation runs, so Finishing and Cancel stay disabled between sessions.
void TQpRotation3Frame::SetControlsEnabled(bool frame, bool actions)
{
    AutoCropTBXCheckBox->setEnabled(frame);
    FinishingTBXButton->setEnabled(actions);
    CancelTBXButton->setEnabled(actions);
}
