/*
 * Runs one geometry operation over an image file. Arguments are checked first, then OUT's format
 * is taken from its extension before IN is read. For a JPEG output with a lossless turn, the JPEG
 * codec is tried first. Only when it answers NeedsPixels is the image decoded, handed to the
 * operation and saved with the quality.
 */
#include "app/cli/GeometryCommand.h"

#include "app/cli/ImageFile.h"

#include <QFileInfo>
#include <QString>

#include <iostream>

namespace cli {

namespace {

// The format OUT's extension names, -1 for none the program writes.
std::int32_t OutputFormat(const std::string& path)
{
    // Lowercased, so "PHOTO.JPG" and "a.jpeg" both give JPEG, while "a.gif" gives -1.
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (suffix == "jpg" || suffix == "jpeg")
        return kJpegFormat;
    if (suffix == "tif" || suffix == "tiff")
        return kTiffFormat;
    if (suffix == "png")
        return kPngFormat;
    if (suffix == "bmp")
        return kBmpFormat;
    return -1;
}

} // namespace

int FailUsage(const std::string& message, const char* usage)
{
    return Fail(message + "\nusage: velmora-cli " + usage);
}

int RunGeometryCommand(const TArguments& arguments, const char* usage,
                       const std::function<bool(TQpGraphicsImage&, std::string&)>& operation,
                       std::optional<TQpGraphicsImage::TTurn> losslessTurn)
{
    if (!arguments.Ok())
        return FailUsage(arguments.Error(), usage);
    if (arguments.Positional().size() != 2)
        return FailUsage("expected an input and an output file", usage);
    // Kept at 90 when --quality is absent, since the Int call below is made with required false.
    int quality = 90;
    std::string error;
    if (!arguments.Int("quality", 1, 100, quality, error, false))
        return FailUsage(error, usage);
    const std::string& in = arguments.Positional()[0];
    const std::string& out = arguments.Positional()[1];

    const std::int32_t format = OutputFormat(out);
    // Checked before IN is read, so a bad name fails without decoding anything.
    if (format < 0)
        return Fail("cannot write \"" + out + "\": use a .png, .bmp, .jpg or .tif file name");
    if (losslessTurn && format == kJpegFormat) {
        int width = 0, height = 0;
        switch (TQpGraphicsImage::TurnJpegFile(in, out, *losslessTurn, width, height, error)) {
        case TQpGraphicsImage::TFileTurn::Done:
            std::cout << out << ": " << width << " x " << height << '\n';
            return 0;
        case TQpGraphicsImage::TFileTurn::WriteFailed:
            return Fail("cannot write \"" + out + "\": " + error);
        // The codec cannot turn this file on its coefficients, so it falls through to decoding.
        case TQpGraphicsImage::TFileTurn::NeedsPixels:
            break;
        }
    }
    TQpGraphicsImage image;
    if (!LoadImageFile(in, image, error))
        return Fail(error);
    if (!operation(image, error))
        return Fail(error);
    // SaveFailure gives the reason the save failed.
    if (!image.SaveImageFile(out, format, quality))
        return Fail("cannot write \"" + out + "\": " + image.SaveFailure());
    std::cout << out << ": " << image.Width() << " x " << image.Height() << '\n';
    return 0;
}

} // namespace cli
