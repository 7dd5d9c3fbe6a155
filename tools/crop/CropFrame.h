#pragma once
// The hidden crop module's frame, never shown: a title, a description, Ok and Cancel, and the options
// link whose caption follows the module's options flag.

#include "framework/QpModule.h"

class QLabel;
class QPushButton;

class TQpCropFrame : public TQpFrame
{
public:
    explicit TQpCropFrame(QWidget* parent = nullptr);

    QLabel* TitleLabel = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QWidget* OkPanel = nullptr;
    QPushButton* CropButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* ShowOptions = nullptr;

    void Localize() override;
    void ShowOptionsCaption(bool options);
};
