/*
 * Builds the crop tool's option frame from Qt widgets and wires it to the tool. The three ratio
 * radio buttons and the two format lists call SetRatio, and the width and height spin boxes pass
 * typed values to WidthEditChange and HeightEditChange. FollowKind shows only the panels of the
 * checked ratio kind and refreshes the current screen resolution. ShowSize raises m_showing around
 * its updates, so the spin boxes' handlers do not send the tool's own numbers back to it. Each
 * handler checks m_tool, which ReleaseTool clears, so a frame that outlives its tool makes no
 * calls into it.
 */
#include "tools/crop/Crop2PlusFrame.h"

#include "framework/Localizer.h"
#include "tools/crop/Crop2PlusTool.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Sets the Qt object name and returns the same widget, so creating and naming a child fit in one
// expression.
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Shown as they stand: they name paper and screen sizes, not words.
const char* const kFotoItems[] = {"1x1 ",
                                  "1x2 (15x30)",
                                  "2x1 (30x15)",
                                  "1x3 (30x90)",
                                  "3x1 (90x30)",
                                  "2x3 (4x6 6x9 10x15 20x30 30x45)",
                                  "3x2 (6x9 9x6 15x10 30x20 45x30)",
                                  "3x4 (9x12 15x20 30x40)",
                                  "4x3 (12x9 20x15 40x30)",
                                  "4x5 (20x25)",
                                  "5x4 (25x20)",
                                  "5x7 (9x13 13x18)",
                                  "7x5 (13x9 18x13)"};
// The tool reads the chosen item's text, not its index, so editing an entry here changes the ratio
// it yields.
const char* const kScreenItems[] = {"4x3 (1024x768 1152x864 1280x960)",
                                    "5x3 (1280x768)",
                                    "5x4 (1240x1024)",
                                    "12x7 (1024x600)",
                                    "16x9 (1366x768 1600x900 1920x1080)",
                                    "16x10 (1280x800 1440x900 1920x1200)"};

} // namespace

// Each child gets this frame, the group box or a panel as parent, so Qt deletes them together with
// the frame.
TQpCrop2PlusFrame::TQpCrop2PlusFrame(TQpCrop2PlusTool& tool, QWidget* parent)
    : TQpFrame(parent), m_tool(&tool)
{
    setObjectName(QStringLiteral("Crop2PlusFrame"));
    TitleLabel = Named(new QLabel(this), "TitleLabel");
    QFont title = TitleLabel->font();
    title.setBold(true);
    title.setUnderline(true);
    TitleLabel->setFont(title);
    DescriptionLabel = Named(new QLabel(this), "DescriptionLabel");
    DescriptionLabel->setWordWrap(true);
    SidesRatioTntGroupBox = Named(new QGroupBox(this), "SidesRatioTntGroupBox");
    rbFree = Named(new QRadioButton(SidesRatioTntGroupBox), "rbFree");
    rbFoto = Named(new QRadioButton(SidesRatioTntGroupBox), "rbFoto");
    rbScreen = Named(new QRadioButton(SidesRatioTntGroupBox), "rbScreen");
    // Loose is checked before the toggled handlers are connected, so this starting state makes no
    // SetRatio call.
    rbFree->setChecked(true);
    auto* ratio = new QVBoxLayout(SidesRatioTntGroupBox);
    ratio->addWidget(rbFree);
    ratio->addWidget(rbFoto);
    ratio->addWidget(rbScreen);

    SizePanel = Named(new QWidget(this), "SizePanel");
    WidthLabel = Named(new QLabel(SizePanel), "WidthLabel");
    WidthEdit = Named(new QSpinBox(SizePanel), "WidthEdit");
    HeightLabel = Named(new QLabel(SizePanel), "HeightLabel");
    HeightEdit = Named(new QSpinBox(SizePanel), "HeightEdit");
    // Typed sizes are limited to 1..65535 here; the tool also rejects values larger than the
    // image.
    for (QSpinBox* edit : {WidthEdit, HeightEdit})
        edit->setRange(1, 65535);
    auto* size = new QGridLayout(SizePanel);
    size->setContentsMargins(0, 0, 0, 0);
    size->addWidget(WidthLabel, 0, 0);
    size->addWidget(WidthEdit, 0, 1);
    size->addWidget(HeightLabel, 1, 0);
    size->addWidget(HeightEdit, 1, 1);

    panelScreen = Named(new QWidget(this), "panelScreen");
    cmbScreen = Named(new QComboBox(panelScreen), "cmbScreen");
    for (const char* item : kScreenItems)
        cmbScreen->addItem(QLatin1String(item));
    (new QVBoxLayout(panelScreen))->addWidget(cmbScreen);
    panelFoto = Named(new QWidget(this), "panelFoto");
    cmbFoto = Named(new QComboBox(panelFoto), "cmbFoto");
    for (const char* item : kFotoItems)
        cmbFoto->addItem(QLatin1String(item));
    (new QVBoxLayout(panelFoto))->addWidget(cmbFoto);
    gbCurrentResolution = Named(new QGroupBox(this), "gbCurrentResolution");
    lblCurrentResolution = Named(new QLabel(gbCurrentResolution), "lblCurrentResolution");
    (new QVBoxLayout(gbCurrentResolution))->addWidget(lblCurrentResolution);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : {static_cast<QWidget*>(TitleLabel), static_cast<QWidget*>(DescriptionLabel),
                            static_cast<QWidget*>(SidesRatioTntGroupBox), SizePanel, panelScreen, panelFoto,
                            static_cast<QWidget*>(gbCurrentResolution)})
        layout->addWidget(widget);
    // The stretch takes the spare height, so the controls stay packed at the top of the frame.
    layout->addStretch(1);

    // toggled fires for the button switched off as well as the one switched on; only the "on" call
    // sets the ratio, while FollowKind runs for both and reads the checked state either way.
    for (QRadioButton* radio : {rbFree, rbFoto, rbScreen})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on && m_tool)
                m_tool->SetRatio(RatioKind());
            FollowKind();
        });
    // A new photo item matters only while photo formats are checked; kind 1 makes SetRatio read
    // this list's current text.
    connect(cmbFoto, &QComboBox::currentIndexChanged, this, [this] {
        if (m_tool && rbFoto->isChecked())
            m_tool->SetRatio(1);
    });
    // Same for the screen list: kind 2 makes SetRatio read cmbScreen's current text.
    connect(cmbScreen, &QComboBox::currentIndexChanged, this, [this] {
        if (m_tool && rbScreen->isChecked())
            m_tool->SetRatio(2);
    });
    // m_showing is true only inside ShowSize, so only values the user types reach the tool.
    connect(WidthEdit, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_showing && m_tool)
            m_tool->WidthEditChange(value);
    });
    connect(HeightEdit, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_showing && m_tool)
            m_tool->HeightEditChange(value);
    });
    Localize();
    FollowKind();
}

void TQpCrop2PlusFrame::Localize()
{
    TitleLabel->setText(LocalizedString(135, QStringLiteral("Crop")));
    DescriptionLabel->setText(
        LocalizedString(2900, QStringLiteral("Drag a rectangle on the image. Click outside it or press Enter "
                                             "to crop; right-click or press Esc to cancel.")));
    SidesRatioTntGroupBox->setTitle(LocalizedString(2901, QStringLiteral("Sides Ratio")));
    rbFree->setText(LocalizedString(2902, QStringLiteral("Loose")));
    rbFoto->setText(LocalizedString(2903, QStringLiteral("Photo Formats")));
    rbScreen->setText(LocalizedString(2904, QStringLiteral("Screen Formats")));
    WidthLabel->setText(LocalizedString(505, QStringLiteral("Width")) + QLatin1Char(':'));
    HeightLabel->setText(LocalizedString(506, QStringLiteral("Height")) + QLatin1Char(':'));
    // FollowKind runs again so the resolution label takes the caption in the new language.
    FollowKind();
}

int TQpCrop2PlusFrame::RatioKind() const
{
    // Photo checked gives 1 and screen checked gives 2; with neither checked the result is 0, even
    // if no button is checked at all.
    return rbFoto->isChecked() ? 1 : rbScreen->isChecked() ? 2 : 0;
}

void TQpCrop2PlusFrame::ShowSize(int width, int height)
{
    // While the flag is set, setValue still emits valueChanged, but the handlers drop it, so
    // showing 640x480 does not call WidthEditChange(640).
    m_showing = true;
    WidthEdit->setValue(width);
    HeightEdit->setValue(height);
    m_showing = false;
}

void TQpCrop2PlusFrame::FollowKind()
{
    const int kind = RatioKind();
    SizePanel->setVisible(kind == 0);
    panelFoto->setVisible(kind == 1);
    panelScreen->setVisible(kind == 2);
    // The current-resolution box belongs to the screen formats and is shown with them only.
    gbCurrentResolution->setVisible(kind == 2);
    // The screen's own pixels, not the scaled ones the desktop reports.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen the label keeps whatever text it had.
    if (screen) {
        // Multiplies the logical size by the device pixel ratio: 1280x720 at ratio 1.5 gives
        // 1920x1080.
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        lblCurrentResolution->setText(LocalizedString(2890, QStringLiteral("Current Resolution")) +
                                      QStringLiteral(": %1x%2").arg(pixels.width()).arg(pixels.height()));
    }
}
