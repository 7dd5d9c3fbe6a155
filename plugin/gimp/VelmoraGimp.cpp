// velmora-gimp: the image editor's plug-in that hands the active layer (or its selection's bounding
// rectangle) to Velmora through the same transfer block as the filter plug-in, starts the same program
// and writes the accepted edit back as one undo step. It has no dialog of its own: Velmora is the dialog.

#include "bridge/HostRun.h"
#include "bridge/PluginRegistry.h"

#include <libgimp/gimp.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr char kProcedure[] = "plug-in-velmora";

// What the run tells the editor: the status and, for an error, its text.
struct TOutcome
{
    GimpPDBStatusType Status = GIMP_PDB_SUCCESS;
    std::string Message;
};

TOutcome Failure(std::string message)
{
    return {GIMP_PDB_EXECUTION_ERROR, std::move(message)};
}

// Keeps the editor's progress bar moving while the user works in the program.
int PulseProgress(void* context)
{
    auto& calls = *static_cast<unsigned*>(context);
    if (++calls % 10 == 0)
        gimp_progress_pulse();
    return 0;
}

class TBufferRef
{
public:
    explicit TBufferRef(GeglBuffer* buffer) : m_buffer(buffer) {}
    ~TBufferRef()
    {
        if (m_buffer != nullptr)
            g_object_unref(m_buffer);
    }
    TBufferRef(const TBufferRef&) = delete;
    TBufferRef& operator=(const TBufferRef&) = delete;
    GeglBuffer* Get() const { return m_buffer; }

private:
    GeglBuffer* m_buffer;
};

class TUndoGroup
{
public:
    explicit TUndoGroup(gint32 image) : m_image(image) { gimp_image_undo_group_start(m_image); }
    ~TUndoGroup() { gimp_image_undo_group_end(m_image); }
    TUndoGroup(const TUndoGroup&) = delete;
    TUndoGroup& operator=(const TUndoGroup&) = delete;

private:
    gint32 m_image;
};

// The program's answer for a run that did not hand back an accepted edit; from the menus a plain cancel
// stays silent, as the user chose it, while a script learns that nothing was done.
TOutcome NotAccepted(const TProgramRun& run, const std::string& program, GimpRunMode mode)
{
    switch (run.End) {
    case TProgramEnd::NotStarted:
        return Failure("Execute application \"" + program + "\" error: " + std::to_string(run.Code));
    case TProgramEnd::Exited:
        if (mode != GIMP_RUN_NONINTERACTIVE)
            return {GIMP_PDB_CANCEL, {}};
        return Failure("Velmora ended without accepting the edit (exit code " + std::to_string(run.Code) +
                       ").");
    case TProgramEnd::Signalled:
        return Failure("Velmora stopped on signal " + std::to_string(run.Code) + "; the layer is unchanged.");
    case TProgramEnd::Lost:
        break;
    }
    return Failure("Velmora's exit status could not be read; the layer is unchanged.");
}

TOutcome Edit(gint32 image, gint32 drawable, GimpRunMode mode)
{
    if (!gimp_drawable_is_rgb(drawable))
        return Failure("Velmora edits RGB layers only.");
    gint x = 0, y = 0, width = 0, height = 0;
    if (!gimp_drawable_mask_intersect(drawable, &x, &y, &width, &height) || width < 1 || height < 1)
        return Failure("The selection does not touch the active layer.");
    gint offsetX = 0, offsetY = 0;
    gimp_drawable_offsets(drawable, &offsetX, &offsetY);

    // Alpha travels as the fourth plane; the program ignores it and hands back three, so it survives.
    const bool alpha = gimp_drawable_has_alpha(drawable);
    const std::int32_t planes = alpha ? 4 : 3;
    const Babl* format = babl_format(alpha ? "R'G'B'A u8" : "R'G'B' u8");
    const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(planes);
    if (rowBytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        !TransferBlockSize(height, static_cast<std::int32_t>(rowBytes)))
        return Failure("The area is too large for the transfer block.");

    TTransferDescriptor sent;
    sent.Left = x + offsetX;
    sent.Top = y + offsetY;
    sent.Width = width;
    sent.Height = height;
    sent.RowBytes = static_cast<std::int32_t>(rowBytes);
    sent.Planes = planes;

    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(rowBytes * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return Failure("Not enough memory for the area.");
    }
    const GeglRectangle area{x, y, width, height};
    {
        const TBufferRef source(gimp_drawable_get_buffer(drawable));
        if (source.Get() == nullptr)
            return Failure("Get image data error.");
        gegl_buffer_get(source.Get(), &area, 1.0, format, pixels.data(), static_cast<gint>(rowBytes),
                        GEGL_ABYSS_NONE);
    }

    const std::string block = CreateTransferFileName();
    const TFileRemover remover(block);
    if (block.empty() || !WriteTransferFile(block, sent, pixels.data()))
        return Failure("Create temp file error.");

    const std::string program = ReadProgramPath();
    gimp_progress_init("Editing in Velmora…");
    unsigned pulses = 0;
    const TProgramRun run = RunProgram(program, ProgramFolder(program), block, &PulseProgress, &pulses);
    if (!run.Accepted())
        return NotAccepted(run, program, mode);

    // The result lands on the pixels read above, so the alpha plane keeps what the layer had.
    if (ReadTransferFile(block, sent, pixels.data(), rowBytes, planes) != TResultRead::Accepted)
        return Failure("Transfer image data error.");

    const TUndoGroup undo(image);
    {
        const TBufferRef shadow(gimp_drawable_get_shadow_buffer(drawable));
        if (shadow.Get() == nullptr)
            return Failure("Get out image data error.");
        gegl_buffer_set(shadow.Get(), &area, 0, format, pixels.data(), static_cast<gint>(rowBytes));
        gegl_buffer_flush(shadow.Get());
    }
    // Merging through the selection keeps everything outside it as it was.
    gimp_drawable_merge_shadow(drawable, TRUE);
    gimp_drawable_update(drawable, x, y, width, height);
    gimp_progress_end();
    return {};
}

void Query()
{
    static GimpParamDef arguments[] = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
         const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable")},
    };
    gimp_install_procedure(
        kProcedure, "Edit the layer or the selection in Velmora",
        "Hands the active layer, or the bounding rectangle of the selection, to Velmora and "
        "writes the accepted edit back as one undo step. Velmora is found through "
        "~/.config/Velmora/plugins.conf, which scripts/install-plugin.sh writes.",
        "Brellix", "Brellix", "2026", "Velmora…", "RGB*", GIMP_PLUGIN, G_N_ELEMENTS(arguments), 0, arguments,
        nullptr);
    gimp_plugin_menu_register(kProcedure, "<Image>/Filters");
}

void Run(const gchar* /*name*/, gint count, const GimpParam* arguments, gint* resultCount,
         GimpParam** results)
{
    static GimpParam values[2];
    static std::string message;
    gegl_init(nullptr, nullptr);

    TOutcome outcome;
    if (count < 3) {
        outcome = {GIMP_PDB_CALLING_ERROR, "plug-in-velmora takes a run mode, an image and a drawable."};
    } else {
        const auto mode = static_cast<GimpRunMode>(arguments[0].data.d_int32);
        try {
            outcome = Edit(arguments[1].data.d_image, arguments[2].data.d_drawable, mode);
        } catch (const std::exception& error) {
            outcome = Failure(error.what());
        }
        if (mode != GIMP_RUN_NONINTERACTIVE && outcome.Status == GIMP_PDB_SUCCESS)
            gimp_displays_flush();
    }

    message = outcome.Message;
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = outcome.Status;
    *resultCount = 1;
    if (!message.empty()) {
        // The editor shows this text for an interactive run and hands it to the caller of a batch run.
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = message.data();
        *resultCount = 2;
    }
    *results = values;
}

} // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, &Query, &Run};

MAIN()
