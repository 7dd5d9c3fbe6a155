/*
 * Lists the tools created at start-up as a fixed table. Each entry holds a factory, a toolbar
 * image index and whether the tool becomes active once created. ToolTable returns the table as a
 * read-only span that CreateCoreModules walks in order.
 */
#include "app/ToolTable.h"

#include "framework/QpApplication.h"
#include "tools/adjustment/AdjustmentTool.h"
#include "tools/crop/Crop2PlusTool.h"
#include "tools/crop/CropTool.h"
#include "tools/geometry/ResizeTool.h"
#include "tools/geometry/RotateTool.h"
#include "tools/inpainting/HandInpaintingTool.h"
#include "tools/original/OriginalImageTool.h"
#include "tools/paste/PasteTool.h"
#include "tools/rotation/Rotation3Tool.h"
#include "tools/separation/SeparationTool.h"
#include "tools/text/TextTool.h"

namespace {

// Wraps CreateModule<T> in a plain function returning the base pointer, so every entry's factory
// has the same type.
template <class T> TQpGraphicsTool* CreateTool()
{
    return QpApplication->CreateModule<T>();
}

// Entry order is creation order, and only the first entry is marked to become active.
constexpr TToolEntry kTools[] = {
    {&CreateTool<TQpSeparationTool>, 71, true}, {&CreateTool<TQpHandInpaintingTool>, 43, false},
    {&CreateTool<TQpPasteTool>, 69, false},     {&CreateTool<TQpCrop2PlusTool>, 24, false},
    {&CreateTool<TQpCropTool>, -1, false},      {&CreateTool<TQpRotateTool>, 16, false},
    {&CreateTool<TQpResizeTool>, 23, false},    {&CreateTool<TQpOriginalImageTool>, 0, false},
    {&CreateTool<TQpTextTool>, 79, false},      {&CreateTool<TQpAdjustmentTool>, 97, false},
    {&CreateTool<TQpRotation3Tool>, 83, false},
};

} // namespace

std::span<const TToolEntry> ToolTable()
{
    return kTools;
}
