// velmora-cli text: the text tool's drawing without a window: the lines drawn white on black at the face,
// size and style, stretched without smoothing into the rectangle and blended in the chosen colour or the
// inverse of the image, mirrored when asked.

#include "app/cli/Arguments.h"
#include "app/cli/ImageFile.h"
#include "imaging/TextBlend.h"
#include "model/TextRender.h"

#include <QString>
#include <iostream>

namespace {

constexpr const char* kUsage =
    "text IN OUT --text \"...\" --rect L,T,R,B [--font FAMILY] [--size PT] [--bold] [--italic] [--underline] "
    "[--strikeout] [--color #RRGGBB] [--mode 0|1|2] [--mirror h|v|hv]   (mode 0 the colour, 1 inverted, 2 "
    "strongly inverted; \\n in the text breaks the line)";

// Adds the usage line below the message and returns cli::Fail's exit code 1.
int FailUsage(const std::string& message)
{
    return cli::Fail(message + "\nusage: velmora-cli " + kUsage);
}

// "#RRGGBB" as a colour value with red in the low byte.
bool ParseColor(const std::string& text, std::uint32_t& color)
{
    // Only the full seven-character form is accepted, so "#fff" and "102030" are refused.
    if (text.size() != 7 || text[0] != '#')
        return false;
    bool ok = false;
    const unsigned rgb = QString::fromStdString(text.substr(1)).toUInt(&ok, 16);
    if (!ok)
        return false;
    // Swaps the red and blue bytes: "#102030" gives rgb 0x102030 and color 0x302010, with red 0x10
    // in the low byte.
    color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

int Run(const cli::CommandArgs& args)
{
    const cli::TArguments arguments(args, {"text", "rect", "font", "size", "color", "mode", "mirror"},
                                    {"bold", "italic", "underline", "strikeout"});
    if (!arguments.Ok())
        return FailUsage(arguments.Error());
    if (arguments.Positional().size() != 2)
        return FailUsage("expected an input and an output file");
    if (!arguments.Has("text"))
        return FailUsage("missing --text");
    if (!arguments.Has("rect"))
        return FailUsage("missing --rect");
    std::vector<int> edges;
    // Besides needing four numbers, the rectangle must have a positive width and height, e.g.
    // 10,10,10,50 is refused.
    if (!cli::ParseIntList(arguments.Value("rect"), 4, edges) || edges[2] <= edges[0] || edges[3] <= edges[1])
        return FailUsage("--rect must be four whole numbers L,T,R,B with L < R and T < B, not \"" +
                         arguments.Value("rect") + "\"");
    const TQpRect frame{edges[0], edges[1], edges[2], edges[3]};
    // The product is taken in long long, so a rectangle of 100000 by 100000 (10^10 pixels) cannot
    // overflow int before the comparison.
    if (static_cast<long long>(frame.Width()) * frame.Height() > kMaxTextPixels)
        return cli::Fail("the rectangle " + arguments.Value("rect") + " is larger than text can be drawn");

    TTextFont font;
    font.Family =
        arguments.Has("font") ? QString::fromStdString(arguments.Value("font")) : DefaultTextFamily();
    font.Bold = arguments.Has("bold");
    font.Italic = arguments.Has("italic");
    font.Underline = arguments.Has("underline");
    font.StrikeOut = arguments.Has("strikeout");
    std::string error;
    int mode = 0;
    // The point size must lie from 8 to 400 and the mode from 0 to 2.
    if (!arguments.Int("size", 8, 400, font.PointSize, error, false) ||
        !arguments.Int("mode", 0, 2, mode, error, false))
        return FailUsage(error);
    TTextStyle style;
    // Mode 0 blends the chosen colour; modes 1 and 2 both invert, and mode 2 also sets
    // StrongInverse.
    style.Mode = mode == 0 ? TTextColorMode::Selected : TTextColorMode::Inverted;
    style.StrongInverse = mode == 2;
    if (arguments.Has("color") && !ParseColor(arguments.Value("color"), style.Color))
        return FailUsage("--color must be #RRGGBB, not \"" + arguments.Value("color") + "\"");
    const std::string mirror = arguments.Value("mirror");
    if (arguments.Has("mirror") && mirror != "h" && mirror != "v" && mirror != "hv" && mirror != "vh")
        return FailUsage("--mirror must be h, v or hv, not \"" + mirror + "\"");
    // Both "hv" and "vh" are accepted, and each letter turns on its own axis.
    style.MirrorX = mirror.find('h') != std::string::npos;
    style.MirrorY = mirror.find('v') != std::string::npos;

    QString text = QString::fromUtf8(arguments.Value("text"));
    // The two characters backslash and n become a real line break, so "A\nB" splits into two
    // lines.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    TQpPixelMask drawn, fitted;
    // The lines are drawn at their natural size first; FitCoverage then stretches that coverage to
    // exactly the rectangle's width and height.
    if (!RenderTextBitmap(text.split(QLatin1Char('\n')), font, drawn, error))
        return cli::Fail(error);
    if (!FitCoverage(drawn, frame.Width(), frame.Height(), fitted))
        return cli::Fail("not enough memory for the text's rectangle");
    // The image is read only after the text has been drawn and fitted, so a font or memory error
    // fails before any file is read.
    TQpPixelBuffer pixels;
    if (!cli::LoadImageFile(arguments.Positional()[0], pixels, error))
        return cli::Fail(error);
    // Blending happens in place within the rectangle. The returned area that changed is printed
    // only after the save succeeds.
    const TQpRect changed = BlendText(pixels, frame, fitted, style);
    if (!cli::SaveImageFile(arguments.Positional()[1], pixels, error))
        return cli::Fail(error);
    std::cout << arguments.Positional()[1] << ": text in " << changed.Left << "," << changed.Top << ","
              << changed.Right << "," << changed.Bottom << '\n';
    return 0;
}

} // namespace

VELMORA_CLI_COMMAND("text", kUsage, Run);
