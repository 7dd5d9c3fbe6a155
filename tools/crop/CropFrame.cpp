/*
 * Builds the crop frame's widgets, each with an object name. It stacks the title, the description,
 * a panel with Ok and Cancel side by side, and a hidden options label, with a stretch below them.
 * The constructor fills every text through Localize, and ShowOptionsCaption switches only the
 * options label between its two captions.
 */
#include "tools/crop/CropFrame.h"

#include "framework/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TQpCropFrame::TQpCropFrame(QWidget* parent) : TQpFrame(parent)
{
    setObjectName(QStringLiteral("CropFrame"));
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    DescriptionLabel = new QLabel(this);
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    OkPanel = new QWidget(this);
    OkPanel->setObjectName(QStringLiteral("OkPanel"));
    CropButton = new QPushButton(OkPanel);
    CropButton->setObjectName(QStringLiteral("CropButton"));
    CancelButton = new QPushButton(OkPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ShowOptions = new QLabel(this);
    ShowOptions->setObjectName(QStringLiteral("ShowOptions"));
    // The options label starts hidden; after that only its caption changes, through
    // ShowOptionsCaption.
    ShowOptions->hide();
    auto* buttons = new QHBoxLayout(OkPanel);
    buttons->addWidget(CropButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(DescriptionLabel);
    layout->addWidget(OkPanel);
    layout->addWidget(ShowOptions);
    // The stretch takes the spare height, so the controls stay packed at the top of the frame.
    layout->addStretch(1);
    // Localize runs last because it writes to every label and button built above.
    Localize();
}

void TQpCropFrame::Localize()
{
    TitleLabel->setText(LocalizedString(135, QStringLiteral("Crop")));
    DescriptionLabel->setText(
        LocalizedString(2029, QStringLiteral("Draw the rectangle to keep, then press Ok.")));
    CropButton->setText(LocalizedString(1, QStringLiteral("Ok")));
    CancelButton->setText(LocalizedString(2, QStringLiteral("Cancel")));
}

void TQpCropFrame::ShowOptionsCaption(bool options)
{
    // True gives the "Hide Options" caption and false gives "Show More Options", each looked up by
    // its own string number.
    ShowOptions->setText(options ? LocalizedString(2020, QStringLiteral("Hide Options"))
                                 : LocalizedString(2019, QStringLiteral("Show More Options")));
}
