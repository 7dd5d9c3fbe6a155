// velmora-cli rotate-left: turns the image a quarter turn counter-clockwise.

#include "app/cli/GeometryCommand.h"

namespace {

constexpr const char* kUsage = "rotate-left IN OUT [--quality Q]";

int Run(const cli::CommandArgs& args)
{
    // Only --quality takes a value. TTurn::Left goes to RunGeometryCommand beside the lambda, and
    // a false from RotateLeft is reported as a lack of memory.
    return cli::RunGeometryCommand(
        cli::TArguments(args, {"quality"}), kUsage,
        [](TQpGraphicsImage& image, std::string& error) {
            if (image.RotateLeft())
                return true;
            error = "not enough memory to turn the image";
            return false;
        },
        TQpGraphicsImage::TTurn::Left);
}

} // namespace

VELMORA_CLI_COMMAND("rotate-left", kUsage, Run);
