#pragma once
// The second crop module, created hidden: what the rest of the program uses of it is its Crop with its
// undo step, its settings node, and the two buttons of its never-shown frame as named screen points.

#include "documents/QpDemoWords.h"
#include "documents/QpGraphicsTool.h"

class TQpCropFrame;

class TQpCropTool : public TQpGraphicsTool
{
public:
    TQpCropTool();
    ~TQpCropTool() override;

    // One undo step on the active document; nothing when no image would be left.
    void Crop(const TQpRect& rect);
    void CommitEdit() override {}

    bool Options() const { return m_options; }
    void SetOptions(bool value);
    TQpCropFrame* Frame() const { return m_frame; }

    void Localize() override;
    void LoadSettings(TQpSDFReader& reader) override;
    void SaveSettings(TQpSDFWriter& writer) override;
    TQpDemoWords DemoWords() override;

private:
    TQpCropFrame* m_frame = nullptr;
    bool m_options = false;
};
