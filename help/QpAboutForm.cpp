/*
 * Builds the about dialog: a tab bar above a fixed-size logo widget, with one QLabel per row
 * parented to the logo so that it sits on the picture. The constructor creates the labels in row
 * order, so Labels[i] always belongs to m_rows[i]. Localize then fills in the texts and lays them
 * out. ShowTab hides the labels of the other tabs whenever the current tab changes.
 */
#include "help/QpAboutForm.h"

#include "framework/Localizer.h"
#include "help/Browser.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QSvgRenderer>
#include <QTabBar>
#include <QVBoxLayout>

using namespace velmora;

TQpLogoBackground::TQpLogoBackground(const QString& resource, QWidget* parent)
    : QWidget(parent), m_resource(resource)
{
    setFixedSize(kLogoWidth, kLogoHeight);
}

void TQpLogoBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The SVG is parsed again on every paint. An unreadable resource leaves a white field rather
    // than an unpainted one.
    QSvgRenderer renderer(m_resource);
    if (renderer.isValid())
        renderer.render(&painter, QRectF(rect()));
    else
        painter.fillRect(rect(), Qt::white);
}

TQpAboutForm::TQpAboutForm(const std::vector<TAboutRow>& rows, const QString& logoResource, QWidget* parent)
    : TQpFormOf<QDialog>(false, parent), m_rows(rows)
{
    setObjectName(QStringLiteral("AboutForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setSpacing(0);
    Tabs = new QTabBar(this);
    Tabs->setObjectName(QStringLiteral("AboutTabs"));
    Background = new TQpLogoBackground(logoResource, this);
    layout->addWidget(Tabs);
    layout->addWidget(Background);

    // Tab 0 always exists. A row's Tab adds tabs up to that index, but never more than three tabs
    // in all. For example, a row with Tab 5 adds tabs 1 and 2 only, matching the three captions
    // Localize knows.
    Tabs->addTab(QString());
    for (const TAboutRow& row : m_rows) {
        while (row.Tab > 0 && Tabs->count() <= std::min(row.Tab, 2))
            Tabs->addTab(QString());
        auto* label = new QLabel(Background);
        // Translucent so that the logo shows through around the text.
        label->setAttribute(Qt::WA_TranslucentBackground);
        QFont font = label->font();
        font.setBold((row.Flags & kAboutBold) != 0);
        label->setFont(font);
        label->setWordWrap((row.Flags & kAboutWordWrap) != 0);
        if (row.Flags & kAboutRightAligned)
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, (row.Flags & kAboutWhite) ? Qt::white : Qt::black);
        label->setPalette(palette);
        if (row.Flags & kAboutLink) {
            label->setCursor(Qt::PointingHandCursor);
            label->setToolTip(row.Text);
            label->setTextFormat(Qt::RichText);
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            const QString address = row.Text;
            // The address is copied into the handler, so a click opens the full address even
            // though the label shows only its host.
            QObject::connect(label, &QLabel::linkActivated, label,
                             [address] { OpenInBrowser(QUrl(address)); });
        }
        Labels.push_back(label);
    }
    QObject::connect(Tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowTab(tab); });
    // Enter closes the window as Esc does.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    QObject::connect(enter, &QShortcut::activated, this, &QDialog::accept);
    auto* keypadEnter = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    QObject::connect(keypadEnter, &QShortcut::activated, this, &QDialog::accept);
    Connect();
    // The currentChanged connection was made after the tabs were added, so the first tab's
    // visibility has to be applied here.
    ShowTab(0);
}

QString TQpAboutForm::RowText(const TAboutRow& row) const
{
    // Rows with a TextId take the translated text, with Text as the fallback. Link rows then show
    // only the host of their address, and kAboutColon appends a colon.
    QString text = row.TextId ? LocalizedString(row.TextId, row.Text) : row.Text;
    if (row.Flags & kAboutLink)
        text = LinkHost(row.Text);
    if (row.Flags & kAboutColon)
        text += QLatin1Char(':');
    return text;
}

void TQpAboutForm::Localize()
{
    setWindowTitle(LocalizedString(47, QStringLiteral("About")));
    // Captions exist for three tabs, and the constructor never creates more than that.
    const int captions[3] = {47, 53, 167};
    const char* defaults[3] = {"About", "Credits", "License"};
    for (int i = 0; i < Tabs->count(); ++i)
        Tabs->setTabText(i, LocalizedString(captions[i], QString::fromLatin1(defaults[i])));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const QString text = RowText(m_rows[i]);
        if (m_rows[i].Flags & kAboutLink)
            Labels[i]->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>")
                                   .arg(m_rows[i].Text.toHtmlEscaped(), text.toHtmlEscaped()));
        else
            Labels[i]->setText(text);
    }
    // Runs after the texts are set, because the layout measures each label's size hint.
    Layout();
}

void TQpAboutForm::Layout()
{
    if (Labels.empty())
        return;
    // Line height and character width come from the first label's font only, whichever flags that
    // row has.
    const QFontMetrics first(Labels.front()->font());
    TAboutMetrics metrics;
    metrics.ExternalLeading = first.leading();
    metrics.LineHeight = first.height() + first.leading();
    metrics.AverageCharWidth = first.averageCharWidth();
    std::vector<QSize> natural;
    for (QLabel* label : Labels)
        natural.push_back(label->sizeHint());
    const std::vector<QRect> rects = LayoutAboutLabels(m_rows, natural, metrics, Background->width());
    for (std::size_t i = 0; i < Labels.size(); ++i)
        Labels[i]->setGeometry(rects[i]);
}

void TQpAboutForm::ShowTab(int tab)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        Labels[i]->setVisible(m_rows[i].Tab < 0 || m_rows[i].Tab == tab);
}
