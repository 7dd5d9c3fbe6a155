// velmora-cli straighten: turns the image by an angle as the free rotation does when finishing (Hermite
// unless --filter says otherwise), the white corners cropped away with --autocrop.

#include "app/cli/GeometryCommand.h"
#include "model/Straighten.h"

#include <numbers>

namespace {

constexpr const char* kUsage = "straighten IN OUT --angle DEG [--filter 0..6] [--autocrop] [--quality Q]";
// Filter index of the Hermite filter, the default when --filter is not given.
constexpr int kHermite = 2;

int Run(const cli::CommandArgs& args)
{
    const cli::TArguments arguments(args, {"angle", "filter", "quality"}, {"autocrop"});
    if (!arguments.Ok())
        return cli::FailUsage(arguments.Error(), kUsage);
    if (!arguments.Has("angle"))
        return cli::FailUsage("missing --angle", kUsage);
    double degrees = 0;
    // Fractions are accepted, and both bounds are included, so a full turn either way passes.
    if (!cli::ParseNumber(arguments.Value("angle"), -360, 360, degrees))
        return cli::FailUsage("--angle must be a number of degrees from -360 to 360, not \"" +
                                  arguments.Value("angle") + "\"",
                              kUsage);
    int filter = kHermite;
    std::string error;
    if (!arguments.Int("filter", 0, 6, filter, error, false))
        return cli::FailUsage(error, kUsage);
    // Degrees become radians in long double; for example, 90 becomes pi / 2, about 1.5708.
    const long double theta = static_cast<long double>(degrees) * std::numbers::pi_v<long double> / 180;
    return cli::RunGeometryCommand(arguments, kUsage, [&](TQpGraphicsImage& image, std::string& message) {
        // StraightenImage changes `image`, so a BGR24 copy of the unturned pixels is taken first
        // for the turn to read from.
        TQpPixelBuffer source;
        const TQpPixels& current = *image.CurrentPixels();
        if (!source.SetFormatAndBounds(pfBGR24, current.GetBounds())) {
            message = "not enough memory to keep the unturned image";
            return false;
        }
        source.CopyFrom(current);
        const TStraightenResult result =
            StraightenImage(image, source, theta, filter, arguments.Has("autocrop"));
        // Failure is copied over whether or not the turn succeeded; Done alone decides the
        // outcome.
        message = result.Failure;
        return result.Done;
    });
}

} // namespace

VELMORA_CLI_COMMAND("straighten", kUsage, Run);
