// velmora-cli adjust: the adjustment tool's passes over the whole photo at full size, for one channel or
// all three. Several adjustments run one after the other in the order brightness, contrast, gamma,
// saturation, each on the result of the one before, as in the tool.

#include "app/cli/Arguments.h"
#include "app/cli/ImageFile.h"
#include "imaging/Adjustment.h"

#include <iostream>

namespace {

constexpr const char* kUsage = "adjust IN OUT [--channel all|red|green|blue] [--brightness V] [--contrast V] "
                               "[--gamma V] [--saturation V]   (V from -50 to 50)";

int FailUsage(const std::string& message)
{
    return cli::Fail(message + "\nusage: velmora-cli " + kUsage);
}

int Run(const cli::CommandArgs& args)
{
    const cli::TArguments arguments(args, {"channel", "brightness", "contrast", "gamma", "saturation"});
    if (!arguments.Ok())
        return FailUsage(arguments.Error());
    if (arguments.Positional().size() != 2)
        return FailUsage("expected an input and an output file");
    const std::string channel = arguments.Has("channel") ? arguments.Value("channel") : "all";
    if (channel != "all" && channel != "red" && channel != "green" && channel != "blue")
        return FailUsage("--channel must be all, red, green or blue, not \"" + channel + "\"");

    struct TStep
    {
        const char* Name;
        TAdjustmentType Type;
    };
    static constexpr TStep kSteps[] = {{"brightness", TAdjustmentType::Brightness},
                                       {"contrast", TAdjustmentType::Contrast},
                                       {"gamma", TAdjustmentType::Gamma},
                                       {"saturation", TAdjustmentType::Saturation}};
    std::vector<std::pair<TAdjustmentType, TChannelValues>> passes;
    std::string error;
    for (const TStep& step : kSteps) {
        if (!arguments.Has(step.Name))
            continue;
        int value = 0;
        if (!arguments.Int(step.Name, kAdjustmentMin, kAdjustmentMax, value, error))
            return FailUsage(error);
        TChannelValues values;
        values.Red = channel == "all" || channel == "red" ? value : 0;
        values.Green = channel == "all" || channel == "green" ? value : 0;
        values.Blue = channel == "all" || channel == "blue" ? value : 0;
        passes.emplace_back(step.Type, values);
    }
    if (passes.empty())
        return FailUsage("name at least one of --brightness, --contrast, --gamma, --saturation");

    TQpPixelBuffer pixels;
    if (!cli::LoadImageFile(arguments.Positional()[0], pixels, error))
        return cli::Fail(error);
    for (const auto& [type, values] : passes) {
        // Each pass reads a pixel before writing it, so it may run in place.
        const TChannelMeans means =
            type == TAdjustmentType::Contrast ? ChannelMeans(pixels) : TChannelMeans{};
        if (!ApplyAdjustment(type, values, means, pixels, pixels))
            return cli::Fail("the photo holds no pixels to adjust");
    }
    if (!cli::SaveImageFile(arguments.Positional()[1], pixels, error))
        return cli::Fail(error);
    std::cout << arguments.Positional()[1] << ": " << pixels.Width << " x " << pixels.Height << '\n';
    return 0;
}

} // namespace

VELMORA_CLI_COMMAND("adjust", kUsage, Run);
