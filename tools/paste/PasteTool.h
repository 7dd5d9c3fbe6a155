#pragma once
// The paste tool: picks a stored object from the grid of the collection's thumbnails, places it on the
// image by dragging a rectangle and its eight handles (dragging leftwards or upwards mirrors it), turns
// it by the rotation, and commits it through its alpha as one undo step. It also imports PNG files into
// the collection, exports the current object as a PNG with alpha and deletes objects. The tool owns the
// collection and the current object; the tool panel owns the frame, each view its control.

#include "documents/QpGraphicsTool.h"
#include "documents/QpGraphicsToolControl.h"
#include "imaging/BGRWithAlpha.h"
#include "imaging/ThumbnailList.h"
#include "tools/ToolSetting.h"
#include "tools/paste/PasteGeometry.h"

#include <QString>
#include <filesystem>
#include <memory>

class TQpPasteFrame;
class TQpPasteToolControl;

class TQpPasteTool : public TQpGraphicsTool
{
    Q_OBJECT

public:
    static constexpr int kPreviewQuality = 0;
    static constexpr int kCommitQuality = 2;
    static constexpr int kGridColumns = 3;

    TQpPasteTool();
    ~TQpPasteTool() override;

    TQpPasteFrame* Frame() const { return m_frame; }
    int Rotation() const { return m_rotation.Value(); }
    bool LockAspect() const { return m_lockAspect; }
    TThumbnailList& Collection() { return *m_collection; }
    TBGRWithAlpha& Object() { return *m_object; }
    // The control of the active view, null without one.
    TQpPasteToolControl* ActiveControl() const;

    void SetRotation(int angle) { m_rotation.Set(angle); }
    void SetLockAspect(bool value);
    void LoadCollection();
    // The newest item of the collection becomes the current object: after an import and a Store, which
    // reaches it by name, since the separation tool is built without this one.
    Q_INVOKABLE void AddNewestObject();
    // False, with the collection unchanged, when the file is no readable PNG or cannot be stored.
    bool ImportObject(const QString& fileName);
    bool ExportObject(const QString& fileName);
    void DeleteCurrentObject();
    // Makes the item current and loads it; an index past the end keeps the current item.
    void SelectItem(int index);
    // The previous cell: the column before, or from the first column the last one of the row above.
    void SelectPrevious();
    void SelectNext();

    // The placement of the active control into the document's current pixels.
    void RenderObject(const TQpRect& placement, int quality);
    void RestoreRendered();
    void CommitPlacement(const TQpRect& placement);
    const TQpRect& RenderedRect() const { return m_renderedRect; }
    bool Rendered() const { return m_rendered; }

    // The frame's handlers.
    void DeleteButtonClick();
    void ExportTBXButtonClick();
    void ImportTBXButtonClick();
    void LockAspectTBXButtonClick() { SetLockAspect(!m_lockAspect); }
    // Redraws the frame's preview of the current object at the rotation.
    void DrawPreview();

    void Activated() override;
    void SetToolVisible(bool value) override;
    void DocumentClosing(TQpGraphicsDocument* document) override;
    void CancelDocumentEdit() override;
    // A placed object refers to the image as it is: no undo or redo until it is committed or cancelled.
    bool HoldsHistory() const override;
    void LoadSettings(TQpSDFReader& reader) override;
    void SaveSettings(TQpSDFWriter& writer) override;
    void Localize() override;
    void UpdateControls() override;
    TQpDemoWords DemoWords() override;

private:
    void CreateControls();
    // Loads the current item into the object; the grid is rebuilt when the collection changed.
    void LoadCurrent(bool collectionChanged = true);
    void ResetControls();
    void Record(const QString& word, const QString& value);

    TQpPasteFrame* m_frame = nullptr;
    TQpToolSetting m_rotation;
    bool m_lockAspect = false;
    TQpRect m_renderedRect{};
    bool m_rendered = false;
    std::filesystem::path m_folder;
    std::unique_ptr<TThumbnailList> m_collection;
    std::unique_ptr<TBGRWithAlpha> m_object;
};

class TQpPasteToolControl : public TQpGraphicsToolControl
{
public:
    enum TState : std::uint8_t
    {
        kIdle = 0,
        kDrawing = 1,
        kPlaced = 2,
        kDragging = 3
    };
    TQpPasteToolControl(TQpGraphicsTool& tool, TQpGraphicsView& view);

    TState State() const { return m_state; }
    const TQpRect& Placement() const { return m_placement; }
    void Reset();

    bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseMove(Qt::KeyboardModifiers shift, QPoint point) override;
    bool MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point) override;
    bool KeyDown(int key, Qt::KeyboardModifiers shift) override;
    bool SetCursor(Qt::KeyboardModifiers shift, QPoint point, int& cursor) override;
    TQpRect OverlayBounds(const TQpMapMode& mapMode) const override;
    void PaintOverlay(TQpViewCanvas& canvas) override;

private:
    TQpPasteTool& PasteTool() const;
    TQpRect ImageBounds() const;
    TQpRect ViewRect() const;
    // Renders the preview at the new placement and repaints what it covered before and now.
    void ShowPlacement(const TQpRect& placement);

    TState m_state = kIdle;
    TQpRect m_placement{};
    TQpPoint m_anchor{};
    TQpPoint m_press{};
    TQpRect m_start{};
    bool m_rightEdge = false;
    bool m_leftEdge = false;
    bool m_bottomEdge = false;
    bool m_topEdge = false;
    TPasteFlips m_startFlips{};
    int m_hit = 0;
};

// The one paste tool; null before it is created and after it is destroyed.
extern TQpPasteTool* QpPasteTool;
