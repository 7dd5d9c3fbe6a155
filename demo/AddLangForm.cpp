/*
 * Builds the language dialog: a labelled line edit above a right-aligned Add and Cancel pair. Add
 * accepts and Cancel rejects, and the caller reads what was typed through Text once the dialog
 * closes.
 */
#include "demo/AddLangForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAddLangForm::TAddLangForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Language"));
    auto* label = new QLabel(QStringLiteral("LangID:"), this);
    LangEdit = new QLineEdit(this);
    LangEdit->setObjectName(QStringLiteral("LangEdit"));
    label->setBuddy(LangEdit);
    AddButton = new QPushButton(QStringLiteral("Add"), this);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    // As the default button, Add is pressed by Enter in the edit, so Enter accepts the dialog.
    AddButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(AddButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(LangEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The dialog is centred only over a given parent. adjustSize runs first so that width and
    // height are the laid-out size used to offset the top-left corner.
    if (parent) {
        adjustSize();
        move(parent->geometry().center() - QPoint(width() / 2, height() / 2));
    }
}

QString TAddLangForm::Text() const
{
    return LangEdit->text();
}
