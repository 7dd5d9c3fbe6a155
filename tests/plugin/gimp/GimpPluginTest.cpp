// Runs the real image editor headless with a private profile under a temporary home, velmora-gimp put
// into it by the install script and the stand-in as the program. One editor session walks through every
// case (the editor starts slowly): the stand-in named "sequence" takes its role for each run from a list.

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both test pictures are 40 x 30 pixels, and every saved result must come back at that size. The
// selection below, even when moved, lies fully inside it.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
// The selected rectangle in image coordinates covers x 5 to 14 and y 4 to 11. The recorded block
// header must carry exactly these four numbers, and its row bytes must be 10 pixels times 4 bytes,
// which is 40.
const QRect kSelection(5, 4, 10, 8);
// A moved layer: the selection, in image coordinates, covers the layer's pixels this much up and left.
const QPoint kLayerOffset(3, 2);

// One run of the plug-in. Its position in kCases is the case number used in the script, the result
// file name and the log message.
struct TCase
{
    const char* Role;
    bool Alpha;
    bool Selection;
    const char* Error; // a part of the error the editor returns; empty when the edit comes back
    // Defaults to false, so the four-field entries in kCases leave the layer at its place.
    bool Moved = false;
};

// The order matters: the roles go into sequence.roles in this order and the program takes one line
// per start, so the i-th plug-in call meets the i-th role. The recording case moves the layer, so
// the header check below proves the block carries image coordinates even for an offset layer.
const TCase kCases[] = {
    {"invert", true, true, ""},
    {"invert", true, false, ""},
    {"invert", false, true, ""},
    {"invert", true, true, "", true},
    {"record", true, true, "exit code 255", true},
    {"cancel", true, true, "exit code 255"},
    {"resize", true, true, "Transfer image data error."},
    {"nomagic", true, false, "Transfer image data error."},
    {"truncate", true, true, "Transfer image data error."},
    {"crash", true, true, "signal 6"},
};

// A colour and, with alpha, a transparency that differ from pixel to pixel, never fully transparent.
QImage TestImage(bool alpha)
{
    // Format_RGB32 keeps every alpha at 255 for the opaque picture, while with alpha it ranges
    // from 20 to 249. For example, pixel (1,2) gets red 27, green 25, blue 3 and alpha 20 + 11 =
    // 31.
    QImage image(kWidth, kHeight, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y,
                           qRgba((x * 13 + y * 7) % 256, (x * 3 + y * 11) % 256, (x * x + y) % 256,
                                 alpha ? 20 + (x * 5 + y * 3) % 230 : 255));
    return image;
}

// Returns the whole file as text. A file that cannot be opened yields an empty string, not an
// error.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Owns a fresh folder for one test. mkdtemp replaces the XXXXXX in place, which is why the
// string's buffer is passed writable. If creation fails, Path() stays empty, and the test asserts
// that before using it.
class TTemporaryFolder
{
public:
    TTemporaryFolder()
    {
        std::string name = (fs::temp_directory_path() / "velmora-gimp-XXXXXX").string();
        if (::mkdtemp(name.data()) != nullptr)
            m_path = name;
    }
    ~TTemporaryFolder()
    {
        // The error_code overload keeps remove_all from throwing out of the destructor.
        std::error_code error;
        if (!m_path.empty())
            fs::remove_all(m_path, error);
    }
    // Without copies, only one object ever removes the folder.
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The script of the session: each case opens its image, selects, runs the plug-in without a dialog,
// saves what the layer holds afterwards and reports the error the plug-in returned.
std::string SessionScript(const fs::path& root)
{
    // velmora-try swaps *error-hook* so that the error's first argument is kept in velmora-error
    // before the previous hook runs. The catch keeps a failing plug-in from ending the batch, so
    // later cases still run. velmora-error is cleared before each call, so a successful case
    // reports an empty text. The layer is saved whether or not the plug-in failed, so untouched
    // layers can be checked too. The message "velmora-case <i> :: <error>" is what CaseErrors
    // parses.
    std::ostringstream script;
    script << R"((define velmora-error "")
(define (velmora-try thunk)
  (let ((previous *error-hook*))
    (set! *error-hook* (lambda arguments (set! velmora-error (car arguments)) (apply previous arguments)))
    (catch 'failed (thunk))
    (set! *error-hook* previous)))
(define (velmora-case index input output selection moved)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE input input)))
         (layer (car (gimp-image-get-active-drawable image))))
    (if moved (gimp-layer-set-offsets layer )"
           << kLayerOffset.x() << ' ' << kLayerOffset.y() << R"())
    (if selection
        (gimp-image-select-rectangle image CHANNEL-OP-REPLACE )"
           << kSelection.x() << ' ' << kSelection.y() << ' ' << kSelection.width() << ' '
           << kSelection.height() << R"())
    (set! velmora-error "")
    (velmora-try (lambda () (plug-in-velmora RUN-NONINTERACTIVE image layer)))
    (file-png-save2 RUN-NONINTERACTIVE image layer output output 0 0 0 0 0 0 0 0 1)
    (gimp-message (string-append "velmora-case " index " :: " velmora-error))
    (gimp-image-delete image)))
)";
    // The index is written quoted because string-append in the script needs a string. The flags
    // become Scheme #t or #f.
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const fs::path input = root / (kCases[i].Alpha ? "alpha.png" : "opaque.png");
        const fs::path output = root / ("result" + std::to_string(i) + ".png");
        script << "(velmora-case \"" << i << "\" \"" << input.string() << "\" \"" << output.string() << "\" "
               << (kCases[i].Selection ? "#t" : "#f") << ' ' << (kCases[i].Moved ? "#t" : "#f") << ")\n";
    }
    return script.str();
}

// Each case's error text from the editor's messages.
std::map<std::size_t, std::string> CaseErrors(const std::string& log)
{
    // For example, the line "velmora-case 7 :: Transfer image data error." gives key 7 and value
    // "Transfer image data error.". stoul stops at the space after the digits. The separator is
    // searched from the marker onward, and lines lacking either part are skipped. A repeated index
    // overwrites the earlier entry.
    std::map<std::size_t, std::string> errors;
    std::istringstream lines(log);
    const std::string marker = "velmora-case ";
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(marker);
        const std::size_t separator = line.find(" :: ", at);
        if (at == std::string::npos || separator == std::string::npos)
            continue;
        errors[std::stoul(line.substr(at + marker.size()))] = line.substr(separator + 4);
    }
    return errors;
}

} // namespace

TEST(GimpPlugin, EditsComeBackInsideTheSelectionAndEveryFailureLeavesTheLayerWithAnError)
{
    const TTemporaryFolder folder;
    const fs::path root = folder.Path();
    ASSERT_FALSE(root.empty());
    // HOME, config, profile and tmp shut the editor off from the user's own settings. tmp becomes
    // TMPDIR, where the blocks are later expected.
    for (const char* sub : {"home", "config", "profile", "tmp", "bin"})
        fs::create_directories(root / sub);
    // The name "sequence" makes the program take its roles from the list. The program exits with
    // an error unless its working folder is its own folder.
    const fs::path program = root / "bin/sequence";
    fs::copy_file(VELMORA_STAND_IN_FILE, program);
    {
        std::ofstream roles(root / "bin/sequence.roles");
        for (const TCase& c : kCases)
            roles << c.Role << '\n';
        std::ofstream(root / "session.scm") << SessionScript(root);
    }
    const std::string r = root.string();
    // The install script writes the program's entry and puts the plug-in into the private profile.
    const std::string environment = "env HOME=" + r + "/home GIMP2_DIRECTORY=" + r +
                                    "/profile XDG_CONFIG_HOME=" + r + "/config TMPDIR=" + r + "/tmp ";
    const std::string install = environment +
                                "bash " VELMORA_SOURCE_DIR "/scripts/install-plugin.sh --user --gimp " +
                                VELMORA_GIMP_PLUGIN_FILE " " + program.string() + " >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    ASSERT_TRUE(fs::exists(root / "profile/plug-ins/velmora-gimp/velmora-gimp"));

    // images[0] is opaque and images[1] has alpha; a case picks one by c.Alpha.
    const QImage images[] = {TestImage(false), TestImage(true)};
    ASSERT_TRUE(images[0].save(QString::fromStdString((root / "opaque.png").string())));
    ASSERT_TRUE(images[1].save(QString::fromStdString((root / "alpha.png").string())));

    // timeout ends a hung session after 120 seconds. The first -b loads the script and the second
    // quits the editor. All output goes to gimp.log, which carries the case messages and is
    // printed when an assertion fails.
    const std::string command = "cd " + r + " && " + environment +
                                "timeout 120 " VELMORA_GIMP_EXECUTABLE " -i -n -d -f -b '(load \"" + r +
                                "/session.scm\")' -b '(gimp-quit 0)' >" + r + "/gimp.log 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = ReadText(root / "gimp.log");
    ASSERT_EQ(status, 0) << log;

    // Every case reached the program, and no block outlived its run.
    EXPECT_EQ(ReadText(root / "bin/sequence.roles"), "");
    // Each log line holds the role and the block path the program was given.
    std::istringstream runs(ReadText(root / "bin/sequence.log"));
    std::size_t count = 0;
    // Each block had to be made in TMPDIR and be gone once its run ended.
    for (std::string role, block; runs >> role >> block; ++count) {
        EXPECT_EQ(fs::path(block).parent_path(), root / "tmp") << role;
        EXPECT_FALSE(fs::exists(block)) << role;
    }
    // One program start per case, no more and no less.
    EXPECT_EQ(count, std::size(kCases));

    // The block the program received: the selection's rectangle in image coordinates, with alpha.
    const std::string received = ReadText(root / "bin/received.block");
    // The 36 header bytes plus 8 rows of 40 bytes make 356. Only the "record" role writes this
    // file.
    ASSERT_EQ(received.size(), 36u + 8 * 40) << "the recording case saw no block";
    // Reads a native-order int32 at a byte offset. memcpy avoids an unaligned read.
    const auto field = [&](std::size_t offset) {
        std::int32_t value = 0;
        std::memcpy(&value, received.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(received.substr(0, 4), "PSPF");
    // The expected fields are the selection x 5, y 4, width 10, height 8 and row bytes 40. The
    // first two values and the last one are compared as they stand.
    EXPECT_EQ((std::vector<std::int32_t>{field(4), field(8), field(12), field(16), field(20), field(24),
                                         field(28), field(32)}),
              (std::vector<std::int32_t>{32, 3, kSelection.x(), kSelection.y(), kSelection.width(),
                                         kSelection.height(), kSelection.width() * 4, 4}));

    const auto errors = CaseErrors(log);
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const TCase& c = kCases[i];
        SCOPED_TRACE(std::string(c.Role) + (c.Alpha ? " alpha" : " opaque") +
                     (c.Selection ? " selection" : " whole layer") + (c.Moved ? " moved" : ""));
        // Every case index must have produced a message, otherwise the whole log is shown.
        ASSERT_TRUE(errors.count(i)) << log;
        const std::string& error = errors.at(i);
        // An empty expected error means the edit must come back with an empty message. Otherwise
        // the fragment only has to appear in the error.
        if (*c.Error == '\0')
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;

        const QImage& before = images[c.Alpha ? 1 : 0];
        // Converting to the source's format lets pixel() values be compared directly.
        const QImage after =
            QImage(QString::fromStdString((root / ("result" + std::to_string(i) + ".png")).string()))
                .convertToFormat(before.format());
        ASSERT_EQ(after.size(), before.size());
        // The PNG holds the layer's pixels, so for a moved layer the selection (5,4) lands at
        // layer pixel (2,2). That gives the rectangle 2..11 by 2..9.
        const QRect selected = kSelection.translated(c.Moved ? -kLayerOffset : QPoint());
        // A failed case must leave every pixel as it was. Otherwise only the selection changes, or
        // the whole layer when nothing is selected.
        const QRect edited = *c.Error != '\0' ? QRect() : c.Selection ? selected : before.rect();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb source = before.pixel(x, y);
                // The program flips the three colour bytes and keeps alpha. For example,
                // (27,25,3,31) must become (228,230,252,31).
                const QRgb expected = edited.contains(x, y) ? qRgba(255 - qRed(source), 255 - qGreen(source),
                                                                    255 - qBlue(source), qAlpha(source))
                                                            : source;
                // wrong counts every mismatch, but only the first three are reported, to keep the
                // output short.
                if (after.pixel(x, y) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << after.pixel(x, y)
                                  << " instead of " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}
