// velmora-cli mirror: mirrors the image left to right.

#include "app/cli/GeometryCommand.h"

namespace {

constexpr const char* kUsage = "mirror IN OUT [--quality Q]";

int Run(const cli::CommandArgs& args)
{
    // The lambda mirrors the decoded image; TTurn::Mirror also lets a JPEG written as JPEG be
    // mirrored by the codec without decoding.
    return cli::RunGeometryCommand(
        cli::TArguments(args, {"quality"}), kUsage,
        [](TQpGraphicsImage& image, std::string& error) {
            if (image.FlipHorizontal())
                return true;
            // FlipHorizontal reports failure only through its result, so the message is set here.
            error = "not enough memory to mirror the image";
            return false;
        },
        TQpGraphicsImage::TTurn::Mirror);
}

} // namespace

VELMORA_CLI_COMMAND("mirror", kUsage, Run);
