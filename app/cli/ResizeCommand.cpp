// velmora-cli resize: scales the image with the Lanczos filter, a filter of the table the user picks from
// with --filter, or point-sampled with --draft.

#include "app/cli/GeometryCommand.h"
#include "imaging/Resampler.h"

#include <algorithm>

namespace {

// The same string serves as the registered help line and the tail of each usage error.
constexpr const char* kUsage = "resize IN OUT --width W --height H [--filter 0..6 | --draft] [--quality Q]";

int Run(const cli::CommandArgs& args)
{
    const cli::TArguments arguments(args, {"width", "height", "filter", "quality"}, {"draft"});
    if (!arguments.Ok())
        return cli::FailUsage(arguments.Error(), kUsage);
    int width = 0;
    int height = 0;
    std::string error;
    // Both sides are required and must lie from 1 to kMaxImageSide.
    if (!arguments.Int("width", 1, kMaxImageSide, width, error) ||
        !arguments.Int("height", 1, kMaxImageSide, height, error))
        return cli::FailUsage(error, kUsage);
    // -1 means no filter was chosen; --filter is parsed only when it is present.
    int filter = -1;
    if (arguments.Has("filter") && !arguments.Int("filter", 0, 6, filter, error))
        return cli::FailUsage(error, kUsage);
    const bool draft = arguments.Has("draft");
    if (draft && filter >= 0)
        return cli::FailUsage("--draft and --filter exclude each other", kUsage);
    // The table needs a valid index even when it goes unused, hence max(filter, 0). It is passed
    // to ResizeImage only when filter >= 0. The lambda captures it by reference, so it has to
    // outlive RunGeometryCommand.
    const TTableFilterResampler table(std::max(filter, 0));
    return cli::RunGeometryCommand(arguments, kUsage, [&](TQpGraphicsImage& image, std::string& message) {
        // QuickDraftResampling is a global. It is switched on only around this call and reset
        // straight after, so later resizes stay filtered.
        QuickDraftResampling = draft;
        const bool done = image.ResizeImage(width, height, false, false, filter >= 0 ? &table : nullptr);
        QuickDraftResampling = false;
        // Prefers the image's own refusal. Otherwise it reports memory with the asked size, e.g.
        // "... to 8000 x 6000".
        if (!done)
            message = image.SizeRefusal().empty() ? "not enough memory to resize the image to " +
                                                        std::to_string(width) + " x " + std::to_string(height)
                                                  : image.SizeRefusal();
        return done;
    });
}

} // namespace

VELMORA_CLI_COMMAND("resize", kUsage, Run);
