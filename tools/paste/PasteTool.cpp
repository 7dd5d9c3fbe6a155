/*
 * Handles the paste tool's collection and its placement into the document. The constructor builds
 * the frame, wires the rotation setting and loads the collection from the user's objects folder.
 * Selection, import, delete and AddNewestObject all end in LoadCurrent, which loads the current
 * item into m_object, updates the grid and redraws the preview. RenderObject draws a placement
 * into the current pixels, first restoring the pixels under the previous one from the undo base.
 * CommitPlacement renders once more at commit quality and closes the edit.
 */
#include "tools/paste/PasteTool.h"

#include "core/QpGuid.h"
#include "core/QpSDF.h"
#include "documents/QpGraphicsDocument.h"
#include "documents/QpGraphicsEditor.h"
#include "documents/QpGraphicsView.h"
#include "framework/Localizer.h"
#include "framework/MessageBox.h"
#include "framework/QpApplication.h"
#include "framework/ToolPanelModule.h"
#include "imaging/PasteRender.h"
#include "imaging/RectToRect.h"
#include "imaging/ThumbnailFiles.h"
#include "platform/Paths.h"
#include "tools/paste/PasteFrame.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <system_error>

// Set by the constructor, and cleared by the destructor only when it still points at this tool.
TQpPasteTool* QpPasteTool = nullptr;

namespace {

// Identifies the tool's node in the settings stream; kRotationValue and kLockAspectValue are the
// value ids inside that node.
constexpr TQpGuid kSettingsGuid = *TQpGuid::Parse("{E53A5D7B-88AA-4C3E-82A3-05EB5EBF8025}");
constexpr std::uint32_t kRotationValue = 1;
constexpr std::uint32_t kLockAspectValue = 2;
constexpr int kPanelWidth = 272;
constexpr int kPreviewSide = 248;
constexpr int kCheckerCell = 4;
constexpr int kDeleteQuestion = 2848;
constexpr int kWarningCaption = 2835;

std::filesystem::path CollectionFolder()
{
    const QString data = platform::UserDataFolder();
    // Returns an empty path when there is no user data folder. m_folder then stays empty, and
    // loading, import, delete and AddNewestObject do nothing.
    return data.isEmpty() ? std::filesystem::path() : ObjectsFolder(QFile::encodeName(data).toStdString());
}

constexpr int kImportFailed = 4041;
constexpr int kExportFailed = 4042;

void ShowFileMessage(const QString& text, const QString& file)
{
    // The message is the text, a colon and then the file name.
    const QString message = text + QStringLiteral(": ") + file;
    const QString caption = LocalizedString(kWarningCaption, QStringLiteral("Warning"));
    const int flags = framework::kMbOk | framework::kMbIconExclamation;
    // Without the application object, the box is shown with a null parent.
    if (QpApplication)
        QpApplication->ShowMessageBox(message, caption, flags);
    else
        framework::ShowMessageBox(nullptr, message, caption, flags);
}

QRgb Checker(int x, int y)
{
    // Squares of kCheckerCell pixels alternate by the parity of their column plus row. For
    // example, x 5, y 0 is square (1, 0), which is odd, so it gets the first colour.
    return ((x / kCheckerCell + y / kCheckerCell) & 1) ? qRgb(0xFF, 0xFF, 0xFE) : qRgb(0xA9, 0xA9, 0xA9);
}

} // namespace

// The rotation is an integer from 0 to 359, clamped when out of range. m_folder is declared before
// m_collection, so the folder is already set when the collection is built from it.
TQpPasteTool::TQpPasteTool()
    : m_rotation(*this, {"Rotation", kRotationValue, 0, 359, 0, TQpToolSetting::TKind::Integer,
                         TQpToolSetting::TOutOfRange::Clamp, TQpToolSetting::TRecording::MoveAndLine,
                         TQpToolSetting::TMissing::Default}),
      m_folder(CollectionFolder()), m_collection(std::make_unique<TThumbnailList>(m_folder)),
      m_object(std::make_unique<TBGRWithAlpha>())
{
    QpPasteTool = this;
    SetDemoName(QStringLiteral("Paste"));
    SetToolControlClass([](TQpGraphicsTool& tool, TQpGraphicsView& view) {
        return std::make_unique<TQpPasteToolControl>(tool, view);
    });
    SetExclusiveSession(true);
    // The frame must exist before LoadCollection below, because LoadCurrent refreshes the frame's
    // grid and preview.
    CreateControls();
    if (QpToolPanelModule)
        QpToolPanelModule->SetPanelWidth(kPanelWidth);
    SetVisibleInPlugInMode(true);
    // A rotation change redraws the preview now. It also marks the object changed, so the next
    // UpdateControls invalidates the active control.
    m_rotation.OnChanged = [this] {
        m_object->SetChanged(true);
        DrawPreview();
    };
    m_object->MakeEmpty();
    LoadCollection();
}

TQpPasteTool::~TQpPasteTool()
{
    // The tool panel owns the frame, which may outlive the tool; once released, the frame's
    // handlers stop calling back.
    if (m_frame)
        m_frame->ReleaseTool();
    if (QpPasteTool == this)
        QpPasteTool = nullptr;
}

void TQpPasteTool::CreateControls()
{
    auto frame = std::make_unique<TQpPasteFrame>(*this);
    m_frame = frame.get();
    // Ownership passes to the tool button; m_frame keeps only a pointer.
    CreateToolButton(DemoName(), std::move(frame));
    m_rotation.Bind(m_frame->RotationTrackBar);
}

TQpPasteToolControl* TQpPasteTool::ActiveControl() const
{
    TQpGraphicsView* view = QpGraphicsEditor ? QpGraphicsEditor->ActiveView() : nullptr;
    // Searches the tool's controls for the one whose view is the editor's active view. Returns
    // null when there is no editor or no control matches.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpPasteToolControl*>(Controls(i));
            control && &control->View() == view)
            return control;
    return nullptr;
}

void TQpPasteTool::SetLockAspect(bool value)
{
    // Equal values return early. Otherwise the checkable button is kept in step, including when
    // the value comes from settings or a demo.
    if (value == m_lockAspect)
        return;
    m_lockAspect = value;
    m_frame->LockAspectTBXButton->setChecked(value);
}

void TQpPasteTool::LoadCurrent(bool collectionChanged)
{
    // With no current item, the object is emptied rather than loaded.
    if (m_collection->NoneSelected())
        m_object->MakeEmpty();
    else
        m_object->Load(m_folder, m_collection->CurrentName(), m_collection->CurrentKind());
    // The object is marked changed so that the next UpdateControls invalidates the active control,
    // which then shows the new object.
    m_object->SetChanged(true);
    // A changed collection needs a rebuilt grid; a plain selection only moves the cursor.
    if (collectionChanged)
        m_frame->RefreshGrid();
    else
        m_frame->ShowCurrentCell();
    DrawPreview();
}

void TQpPasteTool::LoadCollection()
{
    m_collection->Clear();
    if (!m_folder.empty())
        LoadAllItems(*m_collection);
    LoadCurrent();
}

void TQpPasteTool::AddNewestObject()
{
    if (m_folder.empty())
        return;
    AddNewestItem(*m_collection);
    LoadCurrent();
}

void TQpPasteTool::SelectItem(int index)
{
    // An empty collection returns at once. An index outside the collection keeps the current item
    // but still reloads it.
    if (m_collection->Count() == 0)
        return;
    if (index >= 0 && index < m_collection->Count())
        m_collection->Select(index);
    LoadCurrent(false);
}

void TQpPasteTool::SelectPrevious()
{
    // Before the first cell there is none: the first stays.
    SelectItem(std::max(0, m_collection->Current() - 1));
}

void TQpPasteTool::SelectNext()
{
    // The last index caps the step, so the selection stays put on the last item.
    SelectItem(std::min(m_collection->Count() - 1, m_collection->Current() + 1));
}

bool TQpPasteTool::ImportObject(const QString& fileName)
{
    if (m_folder.empty())
        return false;
    // A new item name is reserved before anything is written. Every failure below deletes that
    // item's files again, which leaves the collection as it was.
    const std::string name = ReserveNewItemName(m_folder);
    if (name.empty())
        return false;
    std::error_code error;
    std::filesystem::copy_file(QFile::encodeName(fileName).toStdString(), m_folder / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing, error);
    TBGRWithAlpha picture;
    // The copy overwrites any file of the reserved name and is then read back as the picture, so
    // an unreadable PNG fails here.
    if (error || !picture.LoadPicture(m_folder, name)) {
        DeleteItemFiles(m_folder, name);
        return false;
    }
    TThumbnail thumbnail(TThumbnail::kSize, TThumbnail::kPicture, TThumbnail::kSize);
    thumbnail.Checkerboard();
    // Fits the picture's bounds into the thumbnail square. Only the fitted area, clipped to the
    // square, is walked, and each thumbnail pixel is mapped back to a source pixel.
    const TRectToRect mapping(picture.GetBounds(), TRectToRect::kFit,
                              {0, 0, TThumbnail::kSize, TThumbnail::kSize});
    const TQpRect area = IntersectRect(mapping.Destination(), {0, 0, TThumbnail::kSize, TThumbnail::kSize});
    for (int x = area.Left; x < area.Right; ++x)
        for (int y = area.Top; y < area.Bottom; ++y) {
            const TMapPoint s = mapping.Map(x, y);
            // Each mapped pixel is read as alpha and colour. For example, 0x332211, with red 0x11
            // in its low byte, is written below as 0x112233.
            const auto [alpha, color] = picture.Pixel(s.X, s.Y);
            // Fully transparent pixels leave the checkerboard showing.
            if (alpha == 0)
                continue;
            // Colour values hold red in the low byte; thumbnails take packed colours.
            thumbnail.SetPixel(x, y, ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF));
        }
    // After the thumbnail is saved, the picture is written back over the copied PNG.
    if (!thumbnail.SaveToFile(m_folder, name) || !picture.SaveToPng(m_folder / (name + ".png"))) {
        DeleteItemFiles(m_folder, name);
        return false;
    }
    // Makes the new item current and rebuilds the grid.
    AddNewestObject();
    return true;
}

bool TQpPasteTool::ExportObject(const QString& fileName)
{
    // An empty object exports nothing and reports failure.
    return !m_object->IsEmpty() && m_object->SaveToPng(QFile::encodeName(fileName).toStdString());
}

void TQpPasteTool::DeleteCurrentObject()
{
    if (m_collection->NoneSelected() || m_folder.empty())
        return;
    // The files are deleted first, then the list entry. LoadCurrent then loads whichever item the
    // collection makes current and rebuilds the grid.
    DeleteItemFiles(m_folder, m_collection->CurrentName());
    m_collection->Delete(m_collection->Current());
    LoadCurrent();
}

void TQpPasteTool::DeleteButtonClick()
{
    const QString text =
        LocalizedString(kDeleteQuestion, QStringLiteral("Delete the selected object from the collection?"));
    const QString caption = LocalizedString(kWarningCaption, QStringLiteral("Warning"));
    const int flags = framework::kMbYesNo | framework::kMbIconQuestion;
    const int answer = QpApplication ? QpApplication->ShowMessageBox(text, caption, flags)
                                     : framework::ShowMessageBox(nullptr, text, caption, flags);
    // Only a Yes answer deletes. The demo recorder is told of the delete only after it is done.
    if (answer != framework::kIdYes)
        return;
    DeleteCurrentObject();
    if (IQpDemoPlayer* recorder = DemoRecorder())
        recorder->RecordCommand(QStringLiteral("PasteDelete"), QString());
}

void TQpPasteTool::ExportTBXButtonClick()
{
    const TQpGraphicsDocument* document =
        QpGraphicsEditor ? QpGraphicsEditor->ActiveGraphicsDocument() : nullptr;
    // Without an active document, the stem is "object" in the current directory, e.g.
    // ./object.png.
    const QString suggested = SuggestedExportName(document ? document->FileName() : QStringLiteral("object"));
    const QString filter = QStringLiteral("Portable Network Graphics (*.png)");
    const QString name = QFileDialog::getSaveFileName(m_frame, QString(), suggested, filter);
    if (name.isEmpty())
        return;
    // The suffix is appended unless it is already present in any case. For example, "a.PNG" stays
    // as it is, and "a" becomes "a.png".
    const QString file =
        name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".png");
    if (!ExportObject(file))
        ShowFileMessage(LocalizedString(kExportFailed, QStringLiteral("The object cannot be exported")),
                        file);
}

void TQpPasteTool::ImportTBXButtonClick()
{
    const QString name = QFileDialog::getOpenFileName(m_frame, QString(), QString(),
                                                      QStringLiteral("Portable Network Graphics (*.png)"));
    if (!name.isEmpty() && !ImportObject(name))
        ShowFileMessage(
            LocalizedString(kImportFailed, QStringLiteral("The picture cannot be added to the collection")),
            name);
    // The grid is rebuilt even when the dialog was cancelled or the import failed.
    m_frame->RefreshGrid();
}

void TQpPasteTool::DrawPreview()
{
    // Starts from a checkerboard over the whole 248 x 248 square, then draws the object fitted
    // into it and turned by the rotation.
    QImage preview(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    for (int y = 0; y < kPreviewSide; ++y)
        for (int x = 0; x < kPreviewSide; ++x)
            preview.setPixel(x, y, Checker(x, y));
    if (m_object->Width() > 0) {
        const TRectToRotatedRect mapping(m_object->GetBounds(), Rotation(), TRectToRect::kFit,
                                         {0, 0, kPreviewSide, kPreviewSide});
        const TQpRect area = IntersectRect(mapping.Destination(), {0, 0, kPreviewSide, kPreviewSide});
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) {
                const TMapPoint s = mapping.Map(x, y);
                const auto [alpha, color] = m_object->Pixel(s.X, s.Y);
                // Alpha is thresholded: pixels from 128 up are drawn opaque, and the rest leave
                // the checkerboard showing. The colour's low byte is red.
                if (alpha >= 128)
                    preview.setPixel(x, y, qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
            }
    }
    m_frame->PasteTntImage->setPixmap(QPixmap::fromImage(preview));
}

void TQpPasteTool::RestoreRendered()
{
    TQpGraphicsDocument* document = Document();
    if (!m_rendered || !document)
        return;
    // Copies the last rendered rectangle back from the undo base, clipped to the document, so a
    // placement partly off the image restores only its inside part.
    const TQpRect rect = IntersectRect(m_renderedRect, {0, 0, document->Width(), document->Height()});
    if (!rect.IsEmpty())
        document->CurrentPixels()->CopyRect(rect.Left, rect.Top, rect, document->UndoBase());
    m_rendered = false;
}

void TQpPasteTool::RenderObject(const TQpRect& placement, int quality)
{
    TQpGraphicsDocument* document = Document();
    if (!document)
        return;
    // The previous preview is removed first, so successive placements never pile up on the image.
    RestoreRendered();
    // Drawing is clipped to the document's bounds. The rectangle is stored unclipped, and
    // RestoreRendered clips it.
    RenderPastedObject(*document->CurrentPixels(), *m_object, placement, Rotation(), quality,
                       {0, 0, document->Width(), document->Height()});
    m_renderedRect = placement;
    m_rendered = true;
}

void TQpPasteTool::CommitPlacement(const TQpRect& placement)
{
    TQpPasteToolControl* control = ActiveControl();
    if (!control)
        return;
    // Starts an edit on the active view's document when the tool's current document is a different
    // one.
    if (Document() != &control->View().Document())
        BeginDocumentEdit(&control->View());
    // The object is rendered again at commit quality over the restored pixels, then marked dirty
    // and closed as one edit.
    RenderObject(placement, kCommitQuality);
    AddDirtyRect(placement, false);
    EndDocumentEdit();
    // Cleared so that a later RestoreRendered cannot copy the undo base over the committed object.
    m_rendered = false;
    ResetControls();
}

void TQpPasteTool::ResetControls()
{
    // Resets every paste control in every view and releases the editor's tool lock.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* control = dynamic_cast<TQpPasteToolControl*>(Controls(i)))
            control->Reset();
    if (QpGraphicsEditor)
        QpGraphicsEditor->UnlockTool();
    m_rendered = false;
}

void TQpPasteTool::CancelDocumentEdit()
{
    // The image is restored before the controls forget their placement, and only then is the base
    // edit cancelled.
    RestoreRendered();
    ResetControls();
    TQpGraphicsTool::CancelDocumentEdit();
}

bool TQpPasteTool::HoldsHistory() const
{
    const TQpPasteToolControl* control = ActiveControl();
    // Drawing, placed and dragging all count as holding history.
    return control && control->State() != TQpPasteToolControl::kIdle;
}

void TQpPasteTool::DocumentClosing(TQpGraphicsDocument* document)
{
    TQpPasteToolControl* control = ActiveControl();
    // Only a busy control on the closing document cancels the edit; an edit on another document is
    // left alone.
    if (control && control->State() != TQpPasteToolControl::kIdle && &control->View().Document() == document)
        CancelDocumentEdit();
}

void TQpPasteTool::Activated()
{
    TQpGraphicsTool::Activated();
    // The option frame is raised only while the tool is visible.
    if (OptionFrame && Visible())
        OptionFrame->raise();
}

void TQpPasteTool::SetToolVisible(bool value)
{
    if (m_frame && !value)
        m_frame->hide();
    TQpGraphicsTool::SetToolVisible(value);
}

void TQpPasteTool::LoadSettings(TQpSDFReader& reader)
{
    // A missing node leaves the current settings unchanged. LeaveNode is called only after a
    // successful EnterNode.
    if (!reader.EnterNode(1, kSettingsGuid))
        return;
    LoadToolSettings(reader, {&m_rotation});
    std::int32_t value = 0;
    // Any non-zero value turns the lock on.
    if (reader.ReadInteger(kLockAspectValue, value))
        SetLockAspect(value != 0);
    reader.LeaveNode();
}

void TQpPasteTool::SaveSettings(TQpSDFWriter& writer)
{
    writer.WriteBeginNode(1, kSettingsGuid);
    SaveToolSettings(writer, {&m_rotation});
    // The lock is written as 1 or 0, which is how LoadSettings reads it.
    writer.WriteInteger(kLockAspectValue, m_lockAspect ? 1 : 0);
    writer.WriteEndNode();
}

void TQpPasteTool::Localize()
{
    const QString hint = LocalizedString(2844, QStringLiteral("Paste"));
    if (Button) {
        Button->setText(hint);
        Button->setToolTip(hint);
    }
    m_frame->Localize();
}

void TQpPasteTool::UpdateControls()
{
    TQpGraphicsTool::UpdateControls();
    const bool checked = QpGraphicsEditor && QpGraphicsEditor->ActiveTool() == this;
    const bool enabled = QpGraphicsEditor && QpGraphicsEditor->CanActivateTool(this);
    // Nothing below changes unless this tool is both the active tool and allowed to be active.
    if (!(checked && enabled))
        return;
    const TQpPasteToolControl* control = ActiveControl();
    // While an object is placed, the grid, Import, Export and Delete are disabled. Export and
    // Delete also need a current item, as does the rotation.
    const bool busy = control && control->State() == TQpPasteToolControl::kPlaced;
    const bool current = !m_collection->NoneSelected();
    m_frame->DrawGrid->setEnabled(!busy);
    m_frame->DeleteButton->setEnabled(!busy && current);
    m_frame->ExportTBXButton->setEnabled(!busy && current);
    m_frame->ImportTBXButton->setEnabled(!busy);
    m_frame->RotationLabel->setEnabled(current);
    m_frame->RotationTrackBar->setEnabled(current);
    // The label shows the value, e.g. "Rotation: 90".
    m_frame->RotationLabel->setText(LocalizedString(2822, QStringLiteral("Rotation")) + QStringLiteral(": ") +
                                    QString::number(Rotation()));
    // The changed flag is consumed here: the preview and the active control are redrawn once, then
    // the flag is cleared.
    if (m_object->Changed()) {
        DrawPreview();
        if (TQpPasteToolControl* active = ActiveControl())
            active->Invalidate();
        m_object->SetChanged(false);
    }
}

TQpDemoWords TQpPasteTool::DemoWords()
{
    TQpDemoWord rotation = m_rotation.Word();
    // GRID and IMAGE have no action; they only tie a word to a widget. LOCKON and LOCKOFF both
    // read an optional boolean, defaulting to on and to off respectively.
    return {
        {"DELETE", [this](const TQpDemoParams&) { DeleteCurrentObject(); }, m_frame->DeleteButton},
        rotation,
        {"GRID", nullptr, m_frame->DrawGrid},
        {"IMAGE", nullptr, m_frame->PasteTntImage},
        {"GRIDPREV", [this](const TQpDemoParams&) { SelectPrevious(); }},
        {"LOCKOFF", [this](const TQpDemoParams& params) { SetLockAspect(DemoBoolean(params, 0, false)); }},
        {"LOCKON", [this](const TQpDemoParams& params) { SetLockAspect(DemoBoolean(params, 0, true)); }},
    };
}
