/*
 * Builds the dialog where the user picks a demonstration. DemoScriptFiles lists the folder's
 * script files. Fill loads each one, takes its localized title and a framed 64-pixel picture from
 * DemoListPicture, sorts the entries by title, and then fills the list view and m_scripts in the
 * same order. Because row i of the view and m_scripts[i] come from the same entry, SelectedIndex
 * and ChosenScript can map a list row straight to its script. The Start button is enabled only
 * while the current row is valid, and the caller reads the choice through ChosenScript once the
 * dialog is accepted.
 */
#include "demo/QpDemonstrationForm.h"

#include "framework/Localizer.h"
#include "platform/ImageCodec.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kDemonstrationsText = 37;
constexpr int kStartText = 75;
constexpr int kCloseText = 13;
constexpr int kShowAtStartupText = 802;
constexpr int kSelectText = 910;
constexpr int kEscText = 2925;

// The picture for a script without a usable image: a grey play triangle on white, sized to the 64
// x 64 box.
QImage DefaultPicture()
{
    QImage image(kDemoPictureSide, kDemoPictureSide, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x9A, 0x9A, 0x9A));
    const QPointF play[] = {{24, 18}, {24, 46}, {46, 32}};
    painter.drawPolygon(play, 3);
    return image;
}

// One loaded script before sorting; keeping caption, picture and script together lets the sort
// move them as one.
struct TEntry
{
    QString Caption;
    QImage Picture;
    std::unique_ptr<TQpDemoScript> Script;
};

} // namespace

QImage DemoListPicture(const QImage& picture)
{
    // A null picture takes the default one and skips the scaling. The box stays null only for a
    // real picture, which the branch below scales.
    QImage box = picture.isNull() ? DefaultPicture() : QImage();
    if (box.isNull()) {
        box = QImage(kDemoPictureSide, kDemoPictureSide, QImage::Format_RGB888);
        box.fill(Qt::white);
        // Full width or full height of the box, whichever keeps the whole picture inside.
        const double scale =
            std::min(double(kDemoPictureSide) / picture.width(), double(kDemoPictureSide) / picture.height());
        // Example: a 128 x 64 picture gives scale 0.5, so it is drawn 64 x 32 at (0, 16). The
        // clamp keeps a very thin picture at least one pixel: 1000 x 5 scales to 64 x 0.32, which
        // rounds to 0 and becomes 1.
        const int width = std::clamp(int(std::nearbyint(picture.width() * scale)), 1, kDemoPictureSide);
        const int height = std::clamp(int(std::nearbyint(picture.height() * scale)), 1, kDemoPictureSide);
        QPainter painter(&box);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRect((kDemoPictureSide - width) / 2, (kDemoPictureSide - height) / 2, width, height), picture);
    }
    QPainter painter(&box);
    painter.setPen(QColor::fromRgb(kDemoPictureFrame));
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen, the rectangle from 0 to 63 lies on the outermost pixels of the box,
    // drawn over the picture.
    painter.drawRect(0, 0, kDemoPictureSide - 1, kDemoPictureSide - 1);
    return box;
}

QStringList DemoScriptFiles(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    // Hidden files count too, and the suffix test ignores case, so a.DSC is listed.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name.endsWith(QStringLiteral(".dsc"), Qt::CaseInsensitive))
            names << name;
    // A case-sensitive ordinal compare: upper-case names sort before lower-case ones, so Zoom.dsc
    // comes before alpha.dsc.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

TQpDemonstrationForm::TQpDemonstrationForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LocalizedString(kDemonstrationsText, QStringLiteral("Demonstrations")));
    SelectLabel = new QLabel(LocalizedString(kSelectText), this);
    SelectLabel->setObjectName(QStringLiteral("SelectLabel"));
    EscTntLabel = new QLabel(LocalizedString(kEscText), this);
    EscTntLabel->setObjectName(QStringLiteral("EscTntLabel"));
    DemoListView = new QListWidget(this);
    DemoListView->setObjectName(QStringLiteral("DemoListView"));
    DemoListView->setViewMode(QListView::IconMode);
    DemoListView->setIconSize(QSize(kDemoPictureSide, kDemoPictureSide));
    DemoListView->setResizeMode(QListView::Adjust);
    DemoListView->setMovement(QListView::Static);
    DemoListView->setWordWrap(true);
    DemoListView->setSelectionMode(QAbstractItemView::SingleSelection);
    DemoListView->setMinimumSize(420, 260);
    ShowAtStartupCheckBox = new QCheckBox(LocalizedString(kShowAtStartupText), this);
    ShowAtStartupCheckBox->setObjectName(QStringLiteral("ShowAtStartupCheckBox"));
    StartButton = new QPushButton(LocalizedString(kStartText, QStringLiteral("Start")), this);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    StartButton->setDefault(true);
    StartButton->setEnabled(false);
    CloseButton = new QPushButton(LocalizedString(kCloseText, QStringLiteral("Close")), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ShowAtStartupCheckBox);
    buttons->addStretch();
    buttons->addWidget(StartButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SelectLabel);
    layout->addWidget(DemoListView);
    layout->addWidget(EscTntLabel);
    layout->addLayout(buttons);

    connect(StartButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Start stays disabled until a valid row is current; Fill setting the current row is what
    // first enables it.
    connect(DemoListView, &QListWidget::currentRowChanged, this,
            [this](int row) { StartButton->setEnabled(row >= 0 && row < Count()); });
    // A double click acts like the Start button, including the dialog's accept, but only when
    // Start is enabled.
    connect(DemoListView, &QListWidget::itemDoubleClicked, this, [this] {
        if (StartButton->isEnabled())
            StartButton->click();
    });
    // Forwards each toggle of the check box. Fill's own setChecked is muted by a signal blocker,
    // so the callback sees only changes made by the user.
    connect(ShowAtStartupCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (OnShowAtStartupChanged)
            OnShowAtStartupChanged(on);
    });
}

TQpDemonstrationForm::~TQpDemonstrationForm() = default;

bool TQpDemonstrationForm::Fill(const QString& folder, int selectedIndex, bool showAtStartup, QString* error)
{
    std::vector<TEntry> entries;
    for (const QString& path : DemoScriptFiles(folder)) {
        auto script = std::make_unique<TQpDemoScript>();
        // The first unreadable script ends Fill before the list is cleared, so the view and
        // m_scripts keep what they held before.
        if (!script->LoadFromFile(path, error))
            return false;
        // Without a localizer, both the current and the fallback language are 0.
        const int language = Localizer ? Localizer->CurrentLanguage() : 0;
        const int fallback = Localizer ? Localizer->DefaultLanguage() : 0;
        TEntry entry;
        entry.Caption = script->GetTitle(language, fallback, [](int id) { return LocalizedString(id); });
        const QString image = script->GetInfo(QStringLiteral("Image"));
        QImage picture;
        // The thumbnail is requested at the box size. A null result, like a missing Image entry,
        // gives the default picture.
        if (!image.isEmpty())
            picture = platform::TImageCodec::Thumbnail(
                QFile::encodeName(DemoScriptFilePath(folder, image)).toStdString(), kDemoPictureSide,
                kDemoPictureSide);
        entry.Picture = DemoListPicture(picture);
        entry.Script = std::move(script);
        entries.push_back(std::move(entry));
    }
    // Stable, so that demonstrations of the same title keep the order of their file names.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return QString::compare(a.Caption, b.Caption, Qt::CaseInsensitive) < 0;
    });

    DemoListView->clear();
    m_scripts.clear();
    for (TEntry& entry : entries) {
        // Items and scripts are appended in the same order, so row i of the view is m_scripts[i].
        DemoListView->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(entry.Picture)), entry.Caption));
        m_scripts.push_back(std::move(entry.Script));
    }
    // Setting the row emits currentRowChanged and so enables Start. The clamp maps 7 with three
    // entries to row 2, and -3 to row 0.
    if (!m_scripts.empty())
        DemoListView->setCurrentRow(std::clamp(selectedIndex, 0, Count() - 1));
    const QSignalBlocker quiet(ShowAtStartupCheckBox);
    ShowAtStartupCheckBox->setChecked(showAtStartup);
    return true;
}

int TQpDemonstrationForm::SelectedIndex() const
{
    const int row = DemoListView->currentRow();
    // currentRow is -1 when there is no current item; any row outside the script list also gives
    // -1.
    return row >= 0 && row < Count() ? row : -1;
}

const TQpDemoScript* TQpDemonstrationForm::ChosenScript() const
{
    const int row = SelectedIndex();
    return row < 0 ? nullptr : m_scripts[static_cast<std::size_t>(row)].get();
}

QString TQpDemonstrationForm::Caption(int index) const
{
    const QListWidgetItem* item = DemoListView->item(index);
    // An index outside the list gives an empty string.
    return item ? item->text() : QString();
}
