// velmora-cli flip: flips the image top to bottom.

#include "app/cli/GeometryCommand.h"

namespace {

constexpr const char* kUsage = "flip IN OUT [--quality Q]";

int Run(const cli::CommandArgs& args)
{
    // The lambda flips the decoded image; TTurn::Flip also lets a JPEG written as JPEG be flipped
    // by the codec without decoding.
    return cli::RunGeometryCommand(
        cli::TArguments(args, {"quality"}), kUsage,
        [](TQpGraphicsImage& image, std::string& error) {
            if (image.FlipVertical())
                return true;
            // FlipVertical reports failure only through its result, so the message is set here.
            error = "not enough memory to flip the image";
            return false;
        },
        TQpGraphicsImage::TTurn::Flip);
}

} // namespace

VELMORA_CLI_COMMAND("flip", kUsage, Run);
