/*
 * Builds the paste tool's option panel and passes its clicks and grid selections to the tool,
 * which in turn calls RefreshGrid and ShowCurrentCell when the collection or the current item
 * changes. Each grid cell shows one thumbnail of the tool's collection, laid out row by row in
 * kGridColumns columns. While the frame moves the grid's cursor itself, m_refreshing is raised so
 * that the move does not go back to the tool as a selection. Every handler checks m_tool, which
 * ReleaseTool nulls when the tool is destroyed before the frame.
 */
#include "tools/paste/PasteFrame.h"

#include "framework/Localizer.h"
#include "tools/paste/PasteTool.h"

#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a widget is created and named in one
// assignment.
template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPixmap ThumbnailPixmap(const TThumbnailList& list, int index)
{
    // Copies the item's thumbnail into a kCell x kCell image. The top byte is set on each pixel so
    // that every pixel of the RGB32 image is opaque.
    QImage image(TQpPasteFrame::kCell, TQpPasteFrame::kCell, QImage::Format_RGB32);
    // PixelAt is black outside the thumbnail's own size and for a damaged file.
    for (int y = 0; y < TQpPasteFrame::kCell; ++y)
        for (int x = 0; x < TQpPasteFrame::kCell; ++x)
            image.setPixel(x, y, 0xFF000000u | list.PixelAt(index, x, y));
    return QPixmap::fromImage(image);
}

} // namespace

TQpPasteFrame::TQpPasteFrame(TQpPasteTool& tool, QWidget* parent) : TQpFrame(parent), m_tool(&tool)
{
    setObjectName(QStringLiteral("PasteFrame"));
    TitleLabel = Named(new QLabel(this), "TitleLabel");
    QFont title = TitleLabel->font();
    title.setBold(true);
    title.setUnderline(true);
    TitleLabel->setFont(title);

    ImagePanel = Named(new QWidget(this), "ImagePanel");
    PasteTntImage = Named(new QLabel(ImagePanel), "PasteTntImage");
    // This is the same 248 x 248 size that the tool draws its preview at, so the pixmap fills the
    // label without scaling.
    PasteTntImage->setFixedSize(248, 248);
    ExportTBXButton = Named(new QToolButton(ImagePanel), "ExportTBXButton");
    ImportTBXButton = Named(new QToolButton(ImagePanel), "ImportTBXButton");
    LockAspectTBXButton = Named(new QToolButton(ImagePanel), "LockAspectTBXButton");
    LockAspectTBXButton->setCheckable(true);
    DeleteButton = Named(new QToolButton(ImagePanel), "DeleteButton");
    auto* panel = new QGridLayout(ImagePanel);
    panel->setContentsMargins(4, 6, 4, 4);
    // The preview spans all four columns of row 0. The four buttons fill row 1, one column each,
    // at a fixed 57 x 52.
    panel->addWidget(PasteTntImage, 0, 0, 1, 4);
    int column = 0;
    for (QToolButton* button : {ExportTBXButton, ImportTBXButton, LockAspectTBXButton, DeleteButton}) {
        button->setFixedSize(57, 52);
        panel->addWidget(button, 1, column++);
    }

    RotationLabel = Named(new QLabel(this), "RotationLabel");
    RotationTrackBar = Named(new QSlider(Qt::Horizontal, this), "RotationTrackBar");
    RotationTrackBar->setTickPosition(QSlider::TicksBelow);
    // Ticks and page steps are 30 apart.
    RotationTrackBar->setTickInterval(30);
    RotationTrackBar->setPageStep(30);

    DrawGrid = Named(new QTableWidget(this), "DrawGrid");
    DrawGrid->setColumnCount(TQpPasteTool::kGridColumns);
    DrawGrid->horizontalHeader()->hide();
    DrawGrid->verticalHeader()->hide();
    // The sections are one pixel wider than the kCell icons, which leaves a line between
    // thumbnails.
    DrawGrid->horizontalHeader()->setDefaultSectionSize(kCell + 1);
    DrawGrid->verticalHeader()->setDefaultSectionSize(kCell + 1);
    DrawGrid->setIconSize(QSize(kCell, kCell));
    DrawGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DrawGrid->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    layout->addWidget(ImagePanel);
    layout->addWidget(RotationLabel);
    layout->addWidget(RotationTrackBar);
    layout->addWidget(DrawGrid, 1);

    // Cell indices run row by row, so row 2, column 1 is item 2 * 3 + 1 = 7. Cursor moves made by
    // the frame itself (m_refreshing) are not passed on, and neither is the (-1, -1) sent when no
    // cell is current.
    connect(DrawGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (m_tool && !m_refreshing && row >= 0 && column >= 0)
            m_tool->SelectItem(row * TQpPasteTool::kGridColumns + column);
    });
    connect(DeleteButton, &QToolButton::clicked, this, [this] {
        if (m_tool)
            m_tool->DeleteButtonClick();
    });
    connect(ExportTBXButton, &QToolButton::clicked, this, [this] {
        if (m_tool)
            m_tool->ExportTBXButtonClick();
    });
    connect(ImportTBXButton, &QToolButton::clicked, this, [this] {
        if (m_tool)
            m_tool->ImportTBXButtonClick();
    });
    connect(LockAspectTBXButton, &QToolButton::clicked, this, [this] {
        if (m_tool)
            m_tool->LockAspectTBXButtonClick();
    });
    // Captions are set here once, and again whenever the tool's Localize calls this.
    Localize();
}

void TQpPasteFrame::Localize()
{
    const QString caption = LocalizedString(2844, QStringLiteral("Paste"));
    TitleLabel->setText(caption);
    RotationLabel->setText(LocalizedString(2822, QStringLiteral("Rotation")) + QLatin1Char(':'));
    DeleteButton->setText(LocalizedString(5, QStringLiteral("Delete")));
    ExportTBXButton->setText(LocalizedString(18, QStringLiteral("Export")));
    ImportTBXButton->setText(LocalizedString(17, QStringLiteral("Import")));
    const QString lock = LocalizedString(2028, QStringLiteral("Constrain Proportions"));
    LockAspectTBXButton->setText(lock);
    LockAspectTBXButton->setToolTip(lock);
}

void TQpPasteFrame::RefreshGrid()
{
    if (!m_tool)
        return;
    const TThumbnailList& list = m_tool->Collection();
    const int columns = TQpPasteTool::kGridColumns;
    // Raised because clearing and resizing the table can move its current cell, which would
    // otherwise reach the tool as a selection.
    m_refreshing = true;
    DrawGrid->clearContents();
    // The row count is the item count divided by the columns, rounded up, with at least one row.
    // For example, 7 items make 3 rows, and 0 items make 1 empty row.
    DrawGrid->setRowCount(std::max(1, (list.Count() + columns - 1) / columns));
    for (int index = 0; index < list.Count(); ++index) {
        auto* item = new QTableWidgetItem;
        // The same pixmap when selected: the selection shows as the cell's frame, not a tint over it.
        const QPixmap pixmap = ThumbnailPixmap(list, index);
        QIcon icon(pixmap);
        icon.addPixmap(pixmap, QIcon::Selected);
        item->setData(Qt::DecorationRole, icon);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // For example, item 4 lands at row 1, column 1.
        DrawGrid->setItem(index / columns, index % columns, item);
    }
    m_refreshing = false;
    // The cursor is restored after the rebuild, outside the m_refreshing span; ShowCurrentCell
    // raises the flag again itself.
    ShowCurrentCell();
}

void TQpPasteFrame::ShowCurrentCell()
{
    if (!m_tool)
        return;
    const int columns = TQpPasteTool::kGridColumns;
    // With no current item, Current() is below zero, so the cursor goes to the first cell.
    const int current = std::max(0, m_tool->Collection().Current());
    // If the cursor is already on that cell, it is not set again.
    if (DrawGrid->currentRow() == current / columns && DrawGrid->currentColumn() == current % columns)
        return;
    m_refreshing = true;
    DrawGrid->setCurrentCell(current / columns, current % columns);
    m_refreshing = false;
}
