/*
 * Builds the text tool's option panel and passes every edit to the tool, while Show pushes the
 * tool's values back into the widgets. Each change handler first checks m_showing and m_tool.
 * m_showing stays true throughout Show, so the widgets being filled don't echo their values back.
 * m_tool is null once ReleaseTool has run. Localize sets every caption and runs at the end of
 * construction.
 */
#include "tools/text/TextFrame.h"

#include "framework/ColorBox.h"
#include "framework/Localizer.h"
#include "framework/MainForm.h"
#include "framework/RadioGroup.h"
#include "tools/text/TextTool.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Sets the widget's object name and hands the same pointer back, so creation, naming and
// assignment fit in one expression.
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TQpTextFrame::TQpTextFrame(TQpTextTool& tool, QWidget* parent) : TQpFrame(parent), m_tool(&tool)
{
    setObjectName(QStringLiteral("TextFrame"));
    TitleLabel = Named(new QLabel(this), "TitleLabel");
    QFont title = TitleLabel->font();
    title.setBold(true);
    TitleLabel->setFont(title);

    FontGroup = Named(new QGroupBox(this), "FontGroup");
    FontList = Named(new QFontComboBox(FontGroup), "FontList");
    SizeLabel = Named(new QLabel(FontGroup), "SizeLabel");
    // Lets eventFilter see double clicks on the size label.
    SizeLabel->installEventFilter(this);
    SizeBox = Named(new QSpinBox(FontGroup), "SizeBox");
    SizeBox->setRange(8, 400);
    // Sizes are stepped, not typed.
    SizeBox->findChild<QLineEdit*>()->setReadOnly(true);
    // Entry i of both tables belongs to style bit i, and each button's caption is drawn in its own
    // effect, e.g. bit 2 gives the underlined U.
    static constexpr const char* kStyleNames[] = {"BoldButton", "ItalicButton", "UnderlineButton",
                                                  "StrikeOutButton"};
    static constexpr const char* kStyleLetters[] = {"B", "I", "U", "S"};
    auto* styles = new QHBoxLayout;
    for (std::size_t bit = 0; bit < StyleButtons.size(); ++bit) {
        auto* button = Named(new QToolButton(FontGroup), kStyleNames[bit]);
        button->setCheckable(true);
        button->setText(QLatin1String(kStyleLetters[bit]));
        QFont face = button->font();
        face.setBold(bit == 0);
        face.setItalic(bit == 1);
        face.setUnderline(bit == 2);
        face.setStrikeOut(bit == 3);
        button->setFont(face);
        styles->addWidget(button);
        StyleButtons[bit] = button;
        // Any toggle rebuilds the whole style from all four buttons, with bit i set when button i
        // is checked: bold and underline checked give 1 | 4 = 5.
        connect(button, &QToolButton::toggled, this, [this] {
            if (m_showing || !m_tool)
                return;
            int style = 0;
            for (std::size_t i = 0; i < StyleButtons.size(); ++i)
                style |= StyleButtons[i]->isChecked() ? 1 << i : 0;
            m_tool->SetStyle(style);
        });
    }
    styles->addStretch(1);
    ColorModeGroup = Named(new TQpRadioGroup(FontGroup), "ColorModeGroup");
    ColorBox = Named(new TQpColorBox(FontGroup), "ColorBox");
    StrongInverseCheckBox = Named(new QCheckBox(FontGroup), "StrongInverseCheckBox");
    auto* font = new QGridLayout(FontGroup);
    font->addWidget(FontList, 0, 0, 1, 2);
    font->addWidget(SizeLabel, 1, 0);
    font->addWidget(SizeBox, 1, 1);
    font->addLayout(styles, 2, 0, 1, 2);
    font->addWidget(ColorModeGroup, 3, 0, 1, 2);
    font->addWidget(ColorBox, 4, 0);
    font->addWidget(StrongInverseCheckBox, 4, 1);

    TextMemo = Named(new QPlainTextEdit(this), "TextMemo");
    ProblemLabel = Named(new QLabel(this), "ProblemLabel");
    ProblemLabel->setWordWrap(true);
    ProblemLabel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(FontGroup);
    layout->addWidget(TextMemo, 1);
    layout->addWidget(ProblemLabel);

    connect(FontList, &QFontComboBox::currentFontChanged, this, [this](const QFont& face) {
        if (!m_showing && m_tool)
            m_tool->SetFontFamily(face.family());
    });
    connect(SizeBox, &QSpinBox::valueChanged, this, [this](int value) {
        // The step is a hundredth of the size, rounded to the nearest integer but at least 1: 120
        // steps by 1, 180 by 2, 400 by 4. It is set before the m_showing check, so it also follows
        // values that Show sets.
        SizeBox->setSingleStep(std::max(1, static_cast<int>(std::nearbyint(value / 100.0))));
        if (!m_showing && m_tool)
            m_tool->SetFontSize(value);
    });
    // The radio group reports clicks through its assigned callback; the index is the position in
    // the items that Localize sets.
    ColorModeGroup->OnClick = [this](int index) {
        if (!m_showing && m_tool)
            m_tool->SetColorMode(index);
    };
    connect(StrongInverseCheckBox, &QCheckBox::toggled, this, [this](bool value) {
        if (!m_showing && m_tool)
            m_tool->SetStrongInverse(value);
    });
    connect(TextMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing && m_tool)
            m_tool->SetText(TextMemo->toPlainText());
    });
    Localize();
}

bool TQpTextFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Only a double click on the size label is consumed, and only while MainForm is set; every
    // other event goes to the base filter.
    if (watched == SizeLabel && event->type() == QEvent::MouseButtonDblClick && MainForm) {
        MainForm->resize(800, 600);
        return true;
    }
    return TQpFrame::eventFilter(watched, event);
}

void TQpTextFrame::Localize()
{
    TitleLabel->setText(LocalizedString(2971, QStringLiteral("Text")));
    FontGroup->setTitle(LocalizedString(2972, QStringLiteral("Font")));
    SizeLabel->setText(LocalizedString(154, QStringLiteral("Size")) + QLatin1Char(':'));
    // SetItems replaces the captions, so the selected index is read first and put back; a negative
    // index becomes 0, so a selection remains after every call.
    const int mode = ColorModeGroup->ItemIndex();
    ColorModeGroup->SetItems({LocalizedString(2973, QStringLiteral("Selected")),
                              LocalizedString(2974, QStringLiteral("Inverted"))});
    ColorModeGroup->SetItemIndex(std::max(mode, 0));
    StrongInverseCheckBox->setText(LocalizedString(2975, QStringLiteral("Strong Inverse")));
}

void TQpTextFrame::Show(const QString& family, int size, int colorMode, bool strongInverse, int style)
{
    m_showing = true;
    // An empty family keeps the current face, and an equal one is not set again.
    if (!family.isEmpty() && FontList->currentFont().family() != family)
        FontList->setCurrentFont(QFont(family));
    SizeBox->setValue(size);
    // setValue emits nothing when the value is unchanged, so the step is set here as well rather
    // than left to the size handler.
    SizeBox->setSingleStep(std::max(1, static_cast<int>(std::nearbyint(size / 100.0))));
    ColorModeGroup->SetItemIndex(colorMode);
    StrongInverseCheckBox->setChecked(strongInverse);
    // Button i is checked from bit i of style; bits above 3 are not read.
    for (std::size_t bit = 0; bit < StyleButtons.size(); ++bit)
        StyleButtons[bit]->setChecked((style >> bit) & 1);
    m_showing = false;
}
