// velmora-cli paste: draws a stored object into a photo as the paste tool commits it. OBJECT is an item
// name of the stored-objects collection (six digits) or a PNG file with alpha; --rect is the placement
// L,T,R,B (right and bottom excluded), --rotation turns it about its centre, --flip mirrors it and
// --quality picks nearest (0), Triangle (1) or Hermite (2, the tool's commit).

#include "app/cli/Arguments.h"
#include "app/cli/CliCommand.h"
#include "app/cli/ImageFile.h"
#include "imaging/BGRWithAlpha.h"
#include "imaging/PasteRender.h"
#include "imaging/Thumbnail.h"
#include "imaging/ThumbnailFiles.h"
#include "platform/Paths.h"

#include <QFile>
#include <filesystem>
#include <iostream>

namespace {

// Used in two places: FailUsage prints it after each argument error, and VELMORA_CLI_COMMAND
// registers it so that the general help lists it.
constexpr const char* kUsage = "paste PHOTO OBJECT OUT --rect L,T,R,B [--rotation DEG] [--flip none|h|v|hv] "
                               "[--quality 0|1|2]";
// Placement sides beyond this are no placement anybody drags.
constexpr int kMaxCoordinate = 1 << 20;

// Adds the usage line below the message and passes both to cli::Fail, which writes them to
// standard error and returns exit code 1.
int FailUsage(const std::string& message)
{
    return cli::Fail(message + "\nusage: velmora-cli " + kUsage);
}

// Takes one of two routes: a collection item under the user data folder, or a PNG file. On any
// failure it fills `error` and returns false, leaving the caller to report it.
bool LoadObject(const std::string& object, TBGRWithAlpha& out, std::string& error)
{
    namespace fs = std::filesystem;
    // An object that IsItemName accepts is always looked up in the collection and never read as a
    // file, even if a file of that name exists.
    if (IsItemName(object)) {
        const QString data = platform::UserDataFolder();
        if (data.isEmpty()) {
            error = "there is no user data folder for the stored objects";
            return false;
        }
        // encodeName turns the QString into the local file system encoding before it becomes a
        // std::filesystem path.
        const fs::path folder = ObjectsFolder(QFile::encodeName(data).toStdString());
        // Reading the thumbnail first shows whether the item exists and also supplies the Kind
        // that Load needs.
        const TThumbnail thumbnail = TThumbnail::CreateFromFile(folder, object);
        if (!thumbnail.Valid()) {
            error = "the collection has no item " + object + " (" + folder.string() + ")";
            return false;
        }
        out.Load(folder, object, thumbnail.Kind());
        // Load returns nothing, so an empty object afterwards is the only sign that it failed.
        if (out.IsEmpty()) {
            error = "item " + object + " of the collection cannot be read";
            return false;
        }
        return true;
    }
    const fs::path path(object);
    // The comparison is exact, so a file ending in ".PNG" is refused here.
    if (path.extension() != ".png") {
        error = "the object must be an item name of six digits or a .png file, not \"" + object + "\"";
        return false;
    }
    if (!fs::is_regular_file(path)) {
        error = "no such file: " + object;
        return false;
    }
    // LoadPicture takes the folder and the name without extension, so "shapes/star.png" is passed
    // as "shapes" and "star".
    if (!out.LoadPicture(path.parent_path(), path.stem().string())) {
        error = object + " is no PNG the program reads, or too large";
        return false;
    }
    return true;
}

int Run(const cli::CommandArgs& args)
{
    // The first list names the options that take a value and the second the bare flags; paste has
    // no flags.
    const cli::TArguments arguments(args, {"rect", "rotation", "flip", "quality"}, {});
    if (!arguments.Ok())
        return FailUsage(arguments.Error());
    if (arguments.Positional().size() != 3)
        return FailUsage("expected the photo, the object and the output file");
    std::vector<int> rect;
    if (!arguments.Has("rect"))
        return FailUsage("missing --rect");
    if (!cli::ParseIntList(arguments.Value("rect"), 4, rect))
        return FailUsage("--rect must be four whole numbers L,T,R,B, not \"" + arguments.Value("rect") +
                         "\"");
    // Each value must lie between -1048576 and 1048576. This keeps a width such as R - L at
    // 2097152 or less, well inside int.
    for (const int value : rect)
        if (value < -kMaxCoordinate || value > kMaxCoordinate)
            return FailUsage("--rect values must lie within +-" + std::to_string(kMaxCoordinate));
    // Right and bottom are excluded, so 10,10,10,50 has zero width and IsEmpty refuses it.
    const TQpRect placement{rect[0], rect[1], rect[2], rect[3]};
    if (placement.IsEmpty())
        return FailUsage("--rect must have its right beyond its left and its bottom below its top");
    int rotation = 0;
    // 2 is Hermite, the quality at which the paste tool commits.
    int quality = 2;
    std::string error;
    if (!arguments.Int("rotation", 0, 359, rotation, error, false) ||
        !arguments.Int("quality", 0, 2, quality, error, false))
        return FailUsage(error);
    const std::string flip = arguments.Has("flip") ? arguments.Value("flip") : "none";
    if (flip != "none" && flip != "h" && flip != "v" && flip != "hv")
        return FailUsage("--flip must be none, h, v or hv, not \"" + flip + "\"");

    // The photo is read only after every option has passed its checks, so a bad argument fails
    // before any file is touched.
    TQpPixelBuffer photo;
    if (!cli::LoadImageFile(arguments.Positional()[0], photo, error))
        return cli::Fail(error);
    TBGRWithAlpha object;
    if (!LoadObject(arguments.Positional()[1], object, error))
        return cli::Fail(error);
    // Mirroring goes to the object itself rather than to the render call. "hv" sets both axes.
    object.SetFlipX(flip == "h" || flip == "hv");
    object.SetFlipY(flip == "v" || flip == "hv");
    // Drawing happens in place on the photo, clipped to its bounds. The returned rectangle is the
    // area that changed, and it is printed only after a successful save.
    const TQpRect written =
        RenderPastedObject(photo, object, placement, rotation, quality, photo.GetBounds());
    if (!cli::SaveImageFile(arguments.Positional()[2], photo, error))
        return cli::Fail(error);
    std::cout << "written " << written.Left << "," << written.Top << "," << written.Right << ","
              << written.Bottom << '\n';
    return 0;
}

} // namespace

VELMORA_CLI_COMMAND("paste", kUsage, Run);
