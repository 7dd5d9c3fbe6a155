#pragma once
// Asks the demo editor's user for the name of a language section, a decimal language identifier.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TAddLangForm : public QDialog
{
public:
    explicit TAddLangForm(QWidget* parent = nullptr);

    // The text as typed; the editor trims it.
    QString Text() const;

    QLineEdit* LangEdit = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
