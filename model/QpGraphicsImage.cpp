/*
 * Holds an edited image as three pixel sets, current, original and undo base, and moves them
 * between files. Loading tries a transfer block, then a held JPEG codec, then the general decoder,
 * adopting new pixels only after one succeeds, so a failed load leaves the old image intact. Until
 * the first edit the original and undo base stand for the current pixels themselves (m_shared);
 * PrepareEditAhead may copy them on a second thread that PrepareEdit, AdoptLoaded and the
 * destructor wait for. Saving writes a temporary file, keeping unchanged JPEG blocks where a codec
 * is held, then rewrites metadata; TurnJpegFile turns a JPEG without decoding pixels.
 */
#include "model/QpGraphicsImage.h"

#include "bridge/TransferBlock.h"
#include "platform/AtomicFile.h"
#include "platform/ImageCodec.h"
#include "platform/ImageLimits.h"
#include "platform/ImageMetadata.h"
#include "platform/JpegLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <sys/stat.h>
#include <system_error>

using platform::TImageCodec;
using platform::TImageMetadata;
using platform::TJpegCodec;
using platform::TJpegSaveMode;

namespace {

// Formats with no MIME type here make the encoder branch of SaveImageBody fail.
const char* MimeType(std::int32_t format)
{
    switch (format) {
    case kJpegFormat:
        return "image/jpeg";
    case kTiffFormat:
        return "image/tiff";
    case kPngFormat:
        return "image/png";
    case kBmpFormat:
        return "image/bmp";
    default:
        return nullptr;
    }
}

// Items are compared position by position, so the same items in another order count as different.
bool SameItems(const TQpCustomProperties& a, const TQpCustomProperties& b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i) {
        const TQpPropertyItem& x = *a.Items(i);
        const TQpPropertyItem& y = *b.Items(i);
        if (x.Id != y.Id || x.Type != y.Type || x.Size != y.Size ||
            (x.Size > 0 && std::memcmp(x.Data(), y.Data(), x.Size) != 0))
            return false;
    }
    return true;
}

// Any raw format not listed maps to kOtherFormat.
std::int32_t FormatOfRaw(platform::TRawFormat raw)
{
    switch (raw) {
    case platform::TRawFormat::Jpeg:
        return kJpegFormat;
    case platform::TRawFormat::Tiff:
        return kTiffFormat;
    case platform::TRawFormat::Png:
        return kPngFormat;
    case platform::TRawFormat::Bmp:
        return kBmpFormat;
    default:
        return kOtherFormat;
    }
}

} // namespace

// Both start as empty bitmaps, so neither pointer is null before the first load.
TQpGraphicsImage::TQpGraphicsImage()
    : m_current(std::make_unique<TQpLTBitmap>()), m_original(std::make_unique<TQpLTBitmap>())
{
}

// The original and the undo base being copied on a second thread, which only reads the current pixels
// and writes into these pages.
struct TQpGraphicsImage::TEditCopies
{
    // Created with the struct so PrepareEditAhead can size it on the calling thread before the
    // copy starts.
    std::unique_ptr<TQpLTBitmap> Original = std::make_unique<TQpLTBitmap>();
    TQpPixelBuffer UndoBase;
    std::future<void> Done; // last: waited for before the pages go
};

TQpGraphicsImage::~TQpGraphicsImage()
{
    // The copy thread reads the current pixels, so it must finish before they are freed.
    DropEditCopiesAhead();
}

namespace {

// Probes in order: stat, folder, open, header, size. Example: a file whose header reads and whose
// size is acceptable but which failed to load is reported Damaged with no detail.
TQpGraphicsImage::TLoadProblem WhyNotLoaded(const std::string& path, std::string& detail)
{
    using TLoadProblem = TQpGraphicsImage::TLoadProblem;
    struct stat info
    {
    };
    // Any other stat error, such as a permission error, is reported Unreadable without detail.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TLoadProblem::Missing : TLoadProblem::Unreadable;
    if (S_ISDIR(info.st_mode))
        return TLoadProblem::Folder;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        detail = platform::FileErrorText(errno);
        return TLoadProblem::Unreadable;
    }
    std::fclose(file);
    platform::TImageInfo header;
    if (!TImageCodec::ReadInfo(path, header))
        return TLoadProblem::NotAnImage;
    // The refusal text is set before the size test and cleared at the end when the size passes, so
    // only TooLarge carries it.
    detail = platform::RefuseImageSize(header.Width, header.Height);
    if (!TImageCodec::IsAcceptableSize(header.Width, header.Height))
        return TLoadProblem::TooLarge;
    // The header reads but the pixels do not: as broken as a file can be.
    detail.clear();
    return TLoadProblem::Damaged;
}

} // namespace

bool TQpGraphicsImage::LoadImageFile(const std::string& path, std::int32_t& format)
{
    // Reset before loading because LoadThroughLibrary can record Damaged while still succeeding,
    // so a loaded image may carry a problem and detail.
    m_loadProblem = TLoadProblem::None;
    m_loadDetail.clear();
    if (LoadBlock(path)) {
        format = kTransferBlockFormat;
    } else if (LoadThroughCodec(path)) {
        format = kJpegFormat;
    } else if (!LoadThroughLibrary(path, format)) {
        m_loadProblem = WhyNotLoaded(path, m_loadDetail);
        return false;
    }
    ClearCropRect();
    // The items as loaded are kept so that saving can tell whether its metadata differs from the
    // file's.
    m_fileMetadata.Assign(m_metadata);
    // Both are reset before ApplyOrientation, which then runs on the fresh image.
    m_codecKeepsFileOrientation = false;
    m_codecOrientation = 1;
    ApplyOrientation();
    // With m_shared set by AdoptLoaded, this releases the undo base rather than copying it.
    ResetUndoBase();
    CurrentPixelsReplaced();
    GeometryChanged();
    return true;
}

bool TQpGraphicsImage::LoadBlock(const std::string& path)
{
    const std::optional<TTransferImage> block = ::LoadTransferBlock(path);
    // The size is checked before any pixels are allocated.
    if (!block || !TImageCodec::IsAcceptableSize(block->Width, block->Height))
        return false;
    auto image = std::make_unique<TQpLTBitmap>();
    if (!image->SetSize(block->Width, block->Height, pfBGR24))
        return false;
    TQpPixels& pixels = *image->GetPixels();
    // Rows are copied by the block's stride, taking only Width * 3 bytes of each, so padding in
    // the source rows is skipped.
    const std::size_t rowBytes = static_cast<std::size_t>(block->Width) * 3;
    for (int y = 0; y < block->Height; ++y)
        std::memcpy(pixels.PixelPtr(0, y), block->Pixels.data() + static_cast<std::size_t>(y) * block->Stride,
                    rowBytes);
    TQpCustomProperties items;
    if (!block->Exif.empty())
        TImageMetadata::ReadExifBody(block->Exif.data(), block->Exif.size(), items);
    AdoptLoaded(std::move(image));
    // With no codec held, a later JPEG save re-encodes rather than keeping blocks.
    m_codec.reset();
    m_metadata.Assign(items);
    m_metadata.HorizontalResolution = m_metadata.VerticalResolution = 96;
    return true;
}

bool TQpGraphicsImage::LoadThroughCodec(const std::string& path)
{
    // A look at the first bytes spares reading a large file of another kind twice.
    std::uint8_t magic[3] = {};
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        const std::size_t got = std::fread(magic, 1, sizeof magic, file);
        std::fclose(file);
        if (TImageCodec::DetectFormat(magic, got) != platform::TRawFormat::Jpeg)
            return false;
    }
    auto codec = std::make_unique<TJpegCodec>();
    auto image = std::make_unique<TQpLTBitmap>();
    // The codec calls this once it knows the size, so it decodes straight into the bitmap; nullptr
    // on a failed allocation lets the load fail.
    const platform::TPixelAllocator allocate = [&image](int width, int height) -> TQpPixels* {
        return image->SetSize(width, height, pfBGR24) ? image->GetPixels() : nullptr;
    };
    // Nothing is adopted until here, so a failed load leaves the current image and codec
    // untouched.
    if (!codec->Load(path, allocate))
        return false;
    TQpCustomProperties items;
    TImageMetadata::ReadFile(path, items);
    AdoptLoaded(std::move(image));
    m_codec = std::move(codec);
    m_metadata.Assign(items);
    // The codec's values are defaults that Resolution may replace from metadata; rounding then
    // gives whole numbers, e.g. 71.9 becomes 72.
    double dpiX = m_codec->DpiX(), dpiY = m_codec->DpiY();
    TImageMetadata::Resolution(items, dpiX, dpiY);
    m_metadata.HorizontalResolution = static_cast<int>(std::nearbyint(dpiX));
    m_metadata.VerticalResolution = static_cast<int>(std::nearbyint(dpiY));
    return true;
}

bool TQpGraphicsImage::LoadThroughLibrary(const std::string& path, std::int32_t& format)
{
    std::vector<std::uint8_t> bytes;
    if (!TImageCodec::ReadFileBytes(path, bytes))
        return false;
    auto image = std::make_unique<TQpLTBitmap>();
    const platform::TPixelAllocator allocate = [&image](int width, int height) -> TQpPixels* {
        return image->SetSize(width, height, pfBGR24) ? image->GetPixels() : nullptr;
    };
    platform::TImageInfo info;
    if (!TImageCodec::DecodeMemory(bytes.data(), bytes.size(), allocate, info))
        return false;
    // A damaged file still loads. For a JPEG whose cut can be located the detail says where, e.g.
    // "the file ends after 120 of 480 rows".
    if (info.Damaged) {
        m_loadProblem = TLoadProblem::Damaged;
        int rows = 0;
        bool laterPasses = false;
        if (info.Format == platform::TRawFormat::Jpeg &&
            platform::JpegCutExtent(bytes.data(), bytes.size(), rows, laterPasses))
            m_loadDetail = laterPasses
                               ? "the end of the file is missing, so the picture lacks its finest detail"
                               : "the file ends after " + std::to_string(rows) + " of " +
                                     std::to_string(info.Height) + " rows; the rest is grey";
    }
    TQpCustomProperties items;
    TImageMetadata::ReadFile(path, items);
    AdoptLoaded(std::move(image));
    m_codec.reset();
    m_metadata.Assign(items);
    double dpiX = info.DpiX, dpiY = info.DpiY;
    TImageMetadata::Resolution(items, dpiX, dpiY);
    m_metadata.HorizontalResolution = static_cast<int>(std::nearbyint(dpiX));
    m_metadata.VerticalResolution = static_cast<int>(std::nearbyint(dpiY));
    format = FormatOfRaw(info.Format);
    return true;
}

void TQpGraphicsImage::AdoptLoaded(std::unique_ptr<TQpLTBitmap> image)
{
    // Until the first edit the loaded pixels are also the original and the undo base: copying a large
    // photograph twice would cost more than decoding it.
    DropEditCopiesAhead();
    m_current = std::move(image);
    // An empty placeholder: while m_shared is set, readers use m_current in its place.
    m_original = std::make_unique<TQpLTBitmap>();
    m_undoBase.Release();
    m_shared = true;
}

TQpLTBitmap& TQpGraphicsImage::OriginalImage()
{
    PrepareEdit();
    return *m_original;
}

TQpPixelBuffer& TQpGraphicsImage::UndoBase()
{
    PrepareEdit();
    return m_undoBase;
}

void TQpGraphicsImage::PrepareEditAhead()
{
    const TQpPixels* pixels = m_current->GetPixels();
    // Copies start only while the pixels are still shared, none are running, and the image is
    // BGR24.
    if (!m_shared || m_editCopiesAhead || !pixels || pixels->Format != pfBGR24)
        return;
    // The pages are had here; the other thread only fills them.
    auto copies = std::make_unique<TEditCopies>();
    // If either allocation fails nothing starts, and the first edit copies synchronously instead.
    if (!copies->Original->SetSize(pixels->Width, pixels->Height, pixels->Format) ||
        !copies->UndoBase.SetFormatAndBounds(pfBGR24, pixels->GetBounds()))
        return;
    TQpPixels* original = copies->Original->GetPixels();
    TQpPixels* base = &copies->UndoBase;
    try {
        // The thread holds raw pointers, so the current pixels must stay unchanged and the pages
        // alive until Done is waited for, which AdoptLoaded, PrepareEdit and the destructor do.
        copies->Done = std::async(std::launch::async, [pixels, original, base] {
            original->CopyRect(0, 0, pixels->GetBounds(), *pixels);
            base->CopyFrom(*pixels);
        });
    } catch (const std::system_error&) {
        return; // no thread: the first edit copies
    }
    m_editCopiesAhead = std::move(copies);
}

void TQpGraphicsImage::DropEditCopiesAhead()
{
    // Waiting before reset keeps the thread from writing into freed pages.
    if (m_editCopiesAhead)
        m_editCopiesAhead->Done.wait();
    m_editCopiesAhead.reset();
}

void TQpGraphicsImage::PrepareEdit()
{
    if (!m_shared)
        return;
    // Moving the copies out leaves m_editCopiesAhead empty on both paths; the wait ensures the
    // pages are full before they are adopted.
    if (std::unique_ptr<TEditCopies> copies = std::move(m_editCopiesAhead)) {
        copies->Done.wait();
        m_original = std::move(copies->Original);
        m_undoBase = std::move(copies->UndoBase);
        m_shared = false;
        return;
    }
    // Without a thread, clone now; a failed clone leaves an empty original. ResetUndoBase runs
    // after m_shared is cleared so it copies rather than releases.
    std::unique_ptr<TQpLTBitmap> original = m_current->Clone();
    m_original = original ? std::move(original) : std::make_unique<TQpLTBitmap>();
    m_shared = false;
    ResetUndoBase();
}

void TQpGraphicsImage::SnapshotImages(TQpPixelBuffer& current, TQpPixelBuffer* original)
{
    m_current->CopyTo(current);
    // While shared, the original's pixels are the current ones, so those are copied.
    if (original)
        (m_shared ? *m_current : *m_original).CopyTo(*original);
}

void TQpGraphicsImage::RestoreImages(const TQpPixelBuffer& current, const TQpPixelBuffer* original)
{
    // Clears sharing first, so the original assigned below is the one later reads use.
    PrepareEdit();
    m_current->Assign(current);
    if (original)
        m_original->Assign(*original);
    // The codec cannot know which of its states the restored pixels belong to.
    SettleCodecOrientation();
    if (TJpegCodec* codec = JpegCodec()) {
        codec->Resized(Width(), Height());
        codec->Detach();
    }
    CurrentPixelsReplaced();
    // Takes the restored pixels as the new undo base, after the codec has been told their size.
    ResetUndoBase();
    GeometryChanged();
}

void TQpGraphicsImage::ResetUndoBase()
{
    const TQpPixels* pixels = m_current->GetPixels();
    // While shared the base holds nothing; UndoBase() makes its copy on demand through
    // PrepareEdit.
    if (!pixels || m_shared) {
        m_undoBase.Release();
        return;
    }
    // The base is reallocated only when its format or bounds differ, otherwise copied in place.
    if (m_undoBase.Format != pfBGR24 || m_undoBase.GetBounds() != pixels->GetBounds())
        m_undoBase.SetFormatAndBounds(pfBGR24, pixels->GetBounds());
    m_undoBase.CopyFrom(*pixels);
}

void TQpGraphicsImage::SyncUndoBase(const TQpRect& rect)
{
    // Giving the base its own copy brings all of it up to date.
    if (m_shared) {
        PrepareEdit();
        return;
    }
    const TQpPixels* pixels = m_current->GetPixels();
    if (!pixels)
        return;
    // Only rect is copied when the layout matches; otherwise the base is rebuilt whole, and a
    // failed rebuild leaves it as it was.
    if (m_undoBase.Format == pixels->Format && m_undoBase.GetBounds() == pixels->GetBounds())
        m_undoBase.CopyRect(rect.Left, rect.Top, rect, *pixels);
    else if (m_undoBase.SetFormatAndBounds(pixels->Format, pixels->GetBounds()))
        m_undoBase.CopyFrom(*pixels);
}

// On every false return m_saveFailure holds a message; other formats are written to the temporary
// path and count as saved only once Commit succeeds.
bool TQpGraphicsImage::SaveImageFile(const std::string& path, std::int32_t format, int jpegQuality,
                                     bool reencode, bool replaceReadOnly)
{
    m_saveFailure.clear();
    const TQpPixels* pixels = m_current->GetPixels();
    if (!pixels) {
        m_saveFailure = "there is no image";
        return false;
    }
    // The block's layout is fixed and the other process holds its name: it is rewritten in place.
    if (format == kTransferBlockFormat) {
        if (SaveTransferBlock(path, pixels->Width, pixels->Height, pixels->Data,
                              static_cast<std::size_t>(pixels->Stride)))
            return true;
        m_saveFailure = "the transfer block cannot be written";
        return false;
    }
    platform::TAtomicFile file;
    if (!file.Begin(path, replaceReadOnly)) {
        m_saveFailure = file.Failure();
        return false;
    }
    if (!SaveImageBody(file.TempPath(), format, jpegQuality, reencode)) {
        m_saveFailure = file.WriteFailure("the encoder failed");
        return false;
    }
    if (!file.Commit()) {
        m_saveFailure = file.Failure();
        return false;
    }
    return true;
}

bool TQpGraphicsImage::SaveImageBody(const std::string& path, std::int32_t format, int jpegQuality,
                                     bool reencode)
{
    const TQpPixels& pixels = *m_current->GetPixels();
    TQpRect region = CropRect();
    TQpCustomProperties items;
    items.Assign(m_metadata);
    // The codec is used only for JPEG without reencode, and only if one is held.
    TJpegCodec* codec = format == kJpegFormat && !reencode ? JpegCodec() : nullptr;
    if (codec && m_codecKeepsFileOrientation) {
        if (!SaveInFileOrientation(path, *codec, region, items))
            return false;
    } else if (codec) {
        // A shared original is the current image itself: nothing was changed since loading.
        const TQpPixels* reference = m_shared ? &pixels : m_original->GetPixels();
        const TQpRect unchanged{};
        // While shared an empty changed rectangle is passed; otherwise none is passed and the
        // original's pixels serve as reference.
        const TQpRect* changed = m_shared ? &unchanged : nullptr;
        // If keeping unchanged blocks fails, the whole image is encoded again.
        if (!codec->Save(path, pixels, reference, region, TJpegSaveMode::KeepUnchangedBlocks, changed) &&
            !codec->Save(path, pixels, reference, region, TJpegSaveMode::ReencodeAll))
            return false;
    } else {
        const char* mime = MimeType(format);
        if (!mime)
            return false;
        // A view of the crop region that shares the current pixels and their stride without
        // copying; e.g. region Left 10, Top 5 starts at PixelPtr(10, 5).
        TQpPixels window;
        window.Init({0, 0, region.Width(), region.Height()}, pixels.PixelPtr(region.Left, region.Top),
                    pfBGR24, pixels.Stride);
        if (!TImageCodec::Encode(window, path, mime, jpegQuality, m_metadata.HorizontalResolution,
                                 m_metadata.VerticalResolution))
            return false;
        // The thumbnail shows the image as loaded; ColorTransferFunction (0x501A) is no thumbnail item.
        for (int i = items.Count() - 1; i >= 0; --i)
            if (TImageMetadata::IsThumbnailItem(items.Items(i)->Id))
                items.Delete(items.Items(i)->Id);
    }
    // BMP gets no metadata, and with no items there is nothing to write.
    if (format == kBmpFormat || items.Count() == 0)
        return true;
    // What a viewer reads of the size must be the saved image's, as written.
    if (items.IndexOf(platform::kTagPixelXDimension) >= 0)
        TImageMetadata::SetShortOrLong(items, platform::kTagPixelXDimension,
                                       static_cast<std::uint32_t>(region.Width()));
    if (items.IndexOf(platform::kTagPixelYDimension) >= 0)
        TImageMetadata::SetShortOrLong(items, platform::kTagPixelYDimension,
                                       static_cast<std::uint32_t>(region.Height()));
    // Writing is skipped only when the codec copied the file's bytes and the items equal those
    // read at load.
    if (codec && codec->LastSaveCopied() && SameItems(items, m_fileMetadata))
        return true; // the file's bytes already carry exactly these items
    // The pixels are complete without it; metadata exiv2 cannot place is not worth losing the picture.
    TImageMetadata::WriteFile(path, items);
    return true;
}

// Turns the pixels and region back into the file's stored orientation so the codec can save
// against its held blocks, then records that orientation in the tag.
bool TQpGraphicsImage::SaveInFileOrientation(const std::string& path, TJpegCodec& codec, TQpRect& region,
                                             TQpCustomProperties& items)
{
    const std::vector<TTurn> turns = OrientationTurns(m_codecOrientation);
    auto turnBack = [&turns](const TQpPixels& pixels, TQpLTBitmap& image) {
        if (!image.Assign(pixels))
            return false;
        // Undoes the turns last first, each by its inverse: turns A then B come back as inverse B,
        // then inverse A.
        for (auto turn = turns.rbegin(); turn != turns.rend(); ++turn)
            if (!ApplyTurn(image, Inverse(*turn)))
                return false;
        return true;
    };
    TQpLTBitmap current, original;
    if (!turnBack(*m_current->GetPixels(), current))
        return false;
    // A shared original is the current image itself: nothing was changed since loading.
    const TQpPixels* reference = current.GetPixels();
    const TQpRect unchanged{};
    const TQpRect* changed = &unchanged;
    if (!m_shared) {
        changed = nullptr;
        // Without an original, or when it cannot be turned back, the codec gets no reference.
        reference = m_original->IsEmpty() || !turnBack(*m_original->GetPixels(), original)
                        ? nullptr
                        : original.GetPixels();
    }
    // w and h track the size each inverse turn works in, swapping on quarter turns; e.g. 400 x 300
    // becomes 300 x 400 after undoing a Right.
    int w = Width(), h = Height();
    for (auto turn = turns.rbegin(); turn != turns.rend(); ++turn) {
        region = TurnRect(Inverse(*turn), region, w, h);
        if (*turn == TTurn::Left || *turn == TTurn::Right)
            std::swap(w, h);
    }
    if (!codec.Save(path, *current.GetPixels(), reference, region, TJpegSaveMode::KeepUnchangedBlocks,
                    changed) &&
        !codec.Save(path, *current.GetPixels(), reference, region, TJpegSaveMode::ReencodeAll))
        return false;
    // The saved pixels are in the file's stored orientation, so the tag keeps viewers turning them
    // as before.
    TImageMetadata::SetShortOrLong(items, platform::kTagOrientation,
                                   static_cast<std::uint32_t>(m_codecOrientation));
    return true;
}

// The course of LoadImageFile, Turn and SaveImageFile for a codec-held JPEG whose every turn stays on
// whole blocks, where the saved file is the held bytes and the pixels are never looked at.
TQpGraphicsImage::TFileTurn TQpGraphicsImage::TurnJpegFile(const std::string& in, const std::string& out,
                                                           TTurn turn, int& width, int& height,
                                                           std::string& failure)
{
    std::vector<std::uint8_t> bytes;
    TJpegCodec codec;
    // An unreadable or unparsable file is not a failure here: NeedsPixels sends the caller down
    // the full decode path.
    if (!TImageCodec::ReadFileBytes(in, bytes) || !codec.LoadWithoutPixels(std::move(bytes)))
        return TFileTurn::NeedsPixels;
    TQpCustomProperties items;
    TImageMetadata::ReadFile(in, items);
    TQpCustomProperties fileItems;
    // A copy as read, compared at the end to decide whether metadata needs rewriting.
    fileItems.Assign(items);
    // The orientation is applied on loading, and only where the codec can follow on whole blocks.
    std::vector<TTurn> turns = OrientationTurns(TImageMetadata::Orientation(items));
    const bool reoriented = !turns.empty();
    turns.push_back(turn);
    for (TTurn each : turns) {
        TurnCodec(codec, each);
        // A turn the codec cannot do on whole blocks drops the held bytes, so pixels are needed.
        if (!codec.HoldsFileBytes())
            return TFileTurn::NeedsPixels;
    }
    if (reoriented)
        TImageMetadata::SetShortOrLong(items, platform::kTagOrientation, 1);
    width = codec.Width();
    height = codec.Height();

    platform::TAtomicFile file;
    if (!file.Begin(out)) {
        failure = file.Failure();
        return TFileTurn::WriteFailed;
    }
    const std::vector<std::uint8_t>& written = codec.FileBytes();
    if (!platform::WriteWholeFile(file.TempPath(), written.data(), written.size())) {
        failure = file.WriteFailure("the encoder failed");
        return TFileTurn::WriteFailed;
    }
    if (items.Count() > 0) {
        if (items.IndexOf(platform::kTagPixelXDimension) >= 0)
            TImageMetadata::SetShortOrLong(items, platform::kTagPixelXDimension,
                                           static_cast<std::uint32_t>(width));
        if (items.IndexOf(platform::kTagPixelYDimension) >= 0)
            TImageMetadata::SetShortOrLong(items, platform::kTagPixelYDimension,
                                           static_cast<std::uint32_t>(height));
        // Metadata is rewritten only when the dimension or orientation updates changed it.
        if (!SameItems(items, fileItems))
            TImageMetadata::WriteFile(file.TempPath(), items);
    }
    if (!file.Commit()) {
        failure = file.Failure();
        return TFileTurn::WriteFailed;
    }
    return TFileTurn::Done;
}
