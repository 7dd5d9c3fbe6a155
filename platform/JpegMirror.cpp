#include "platform/JpegMirror.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace platform {

namespace {

// The decoder is handed the file this many bytes at a time, and stops for more only where it may: far
// enough for the library's fast Huffman path, short enough that even a flat picture decodes few rows
// from one step.
constexpr std::size_t kInputStep = 16384;
// Rows of MCUs the decoder may finish ahead of the row the encoder is writing.
constexpr long kRowsAhead = 2;
constexpr std::size_t kOutputStep = 65536;

// libjpeg reports errors by longjmp. RunMirror keeps only plain values in its frame and reaches C++ objects
// through pointers, and the callbacks below hold none either, so no destructor is ever skipped.
struct TMirrorError
{
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

void MirrorErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TMirrorError*>(info->err)->Jump, 1);
}

// TurboJPEG fails a transform that met any warning (damage, a cut end); the stream gives up on it instead,
// and the whole-image path reports it as it always has.
void MirrorEmitMessage(j_common_ptr info, int level)
{
    if (level < 0)
        MirrorErrorExit(info);
}

void MirrorOutputMessage(j_common_ptr) {}

// The rows of one component's blocks, held from when the decoder starts a row of MCUs until the encoder
// has moved past it; a freed row's storage is taken by the next.
struct TMirrorComponent
{
    JDIMENSION BlocksWide; // per row of the library's array
    JDIMENSION Group;      // block rows per row of MCUs
    JDIMENSION Groups;
    JDIMENSION FlipWide; // blocks mirrored per row: the picture's whole MCUs
    JDIMENSION Kept;     // the first group still held
    JBLOCKROW* Rows;     // Groups * Group, null where not held
    JBLOCKROW* Free;
    JDIMENSION FreeCount;
    boolean* Mirrored; // per group
};

struct TMirrorStream
{
    jpeg_source_mgr Source;
    jpeg_destination_mgr Destination;
    const JOCTET* DataEnd;
    std::vector<std::uint8_t>* Output;
    j_decompress_ptr Decoder;
    TMirrorComponent Components[4];
    jvirt_barray_ptr Arrays[4];
    int Count;
    long DecodedGroup; // the last row of MCUs the decoder has started
    long EncodedGroup; // the row of MCUs the encoder is at
    bool Finished;     // the decoder has met the end of the image
};

TMirrorStream* Stream(j_common_ptr info)
{
    return static_cast<TMirrorStream*>(info->client_data);
}

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info)
{
    TMirrorStream* stream = Stream(reinterpret_cast<j_common_ptr>(info));
    jpeg_source_mgr& source = *info->src;
    const JOCTET* at = source.next_input_byte + source.bytes_in_buffer;
    if (at >= stream->DataEnd) {
        // As the library's memory source does; the warning ends the stream.
        WARNMS(info, JWRN_JPEG_EOF);
        return FALSE;
    }
    // Suspending here makes the decoder return, to be resumed from the same MCU when the encoder needs
    // more rows.
    if (stream->DecodedGroup > stream->EncodedGroup + kRowsAhead)
        return FALSE;
    source.next_input_byte = at;
    source.bytes_in_buffer =
        std::min<std::size_t>(kInputStep, static_cast<std::size_t>(stream->DataEnd - at));
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    if (static_cast<std::size_t>(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= static_cast<std::size_t>(count);
        return;
    }
    const JOCTET* end = Stream(reinterpret_cast<j_common_ptr>(info))->DataEnd;
    source.next_input_byte += std::min<std::size_t>(static_cast<std::size_t>(count),
                                                    static_cast<std::size_t>(end - source.next_input_byte));
    source.bytes_in_buffer = 0;
}

bool Resize(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept
{
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void InitDestination(j_compress_ptr info)
{
    std::vector<std::uint8_t>& output = *Stream(reinterpret_cast<j_common_ptr>(info))->Output;
    if (!Resize(output, kOutputStep))
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 11);
    info->dest->next_output_byte = output.data();
    info->dest->free_in_buffer = output.size();
}

boolean EmptyOutput(j_compress_ptr info)
{
    std::vector<std::uint8_t>& output = *Stream(reinterpret_cast<j_common_ptr>(info))->Output;
    const std::size_t used = output.size();
    if (!Resize(output, used + kOutputStep))
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 11);
    info->dest->next_output_byte = output.data() + used;
    info->dest->free_in_buffer = kOutputStep;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    std::vector<std::uint8_t>& output = *Stream(reinterpret_cast<j_common_ptr>(info))->Output;
    output.resize(output.size() - info->dest->free_in_buffer);
}

// The decoder's coefficient arrays, made as windows of rows instead of whole grids.
jvirt_barray_ptr RequestRows(j_common_ptr info, int, boolean, JDIMENSION blocksWide, JDIMENSION blocksHigh,
                             JDIMENSION maxAccess)
{
    TMirrorStream* stream = Stream(info);
    const j_decompress_ptr decoder = stream->Decoder;
    const int c = stream->Count;
    if (c >= decoder->num_components)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    const jpeg_component_info& component = decoder->comp_info[c];
    TMirrorComponent& rows = stream->Components[c];
    rows.BlocksWide = blocksWide;
    rows.Group = static_cast<JDIMENSION>(component.v_samp_factor);
    if (maxAccess != rows.Group || blocksHigh % rows.Group != 0)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    rows.Groups = blocksHigh / rows.Group;
    rows.FlipWide = decoder->image_width / static_cast<JDIMENSION>(decoder->max_h_samp_factor * DCTSIZE) *
                    static_cast<JDIMENSION>(component.h_samp_factor);
    if (rows.FlipWide > blocksWide)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    rows.Kept = 0;
    rows.Rows = static_cast<JBLOCKROW*>((*info->mem->alloc_small)(
        info, JPOOL_IMAGE, static_cast<std::size_t>(blocksHigh) * sizeof(JBLOCKROW)));
    std::fill(rows.Rows, rows.Rows + blocksHigh, nullptr);
    rows.Free = static_cast<JBLOCKROW*>((*info->mem->alloc_small)(
        info, JPOOL_IMAGE, static_cast<std::size_t>(rows.Groups) * sizeof(JBLOCKROW)));
    rows.FreeCount = 0;
    rows.Mirrored = static_cast<boolean*>((*info->mem->alloc_small)(
        info, JPOOL_IMAGE, static_cast<std::size_t>(rows.Groups) * sizeof(boolean)));
    std::fill(rows.Mirrored, rows.Mirrored + rows.Groups, FALSE);
    stream->Arrays[c] = reinterpret_cast<jvirt_barray_ptr>(&rows);
    stream->Count = c + 1;
    return stream->Arrays[c];
}

// Zeroed rows for a group the decoder starts: it writes only the coefficients that are not zero.
void Hold(j_common_ptr info, TMirrorComponent& rows, JDIMENSION group)
{
    const std::size_t blocks = static_cast<std::size_t>(rows.Group) * rows.BlocksWide;
    JBLOCKROW storage =
        rows.FreeCount > 0
            ? rows.Free[--rows.FreeCount]
            : static_cast<JBLOCKROW>((*info->mem->alloc_large)(info, JPOOL_IMAGE, blocks * sizeof(JBLOCK)));
    std::memset(storage, 0, blocks * sizeof(JBLOCK));
    for (JDIMENSION k = 0; k < rows.Group; ++k)
        rows.Rows[group * rows.Group + k] = storage + static_cast<std::size_t>(k) * rows.BlocksWide;
}

void Release(TMirrorComponent& rows, JDIMENSION group)
{
    JBLOCKROW* first = rows.Rows + static_cast<std::size_t>(group) * rows.Group;
    if (!*first)
        return;
    rows.Free[rows.FreeCount++] = *first;
    std::fill(first, first + rows.Group, nullptr);
}

// Each pair of blocks trades places, and the odd columns of their coefficients change sign.
void MirrorRow(JBLOCKROW row, JDIMENSION wide)
{
    for (JDIMENSION x = 0; x * 2 < wide; ++x) {
        JCOEF* left = row[x];
        JCOEF* right = row[wide - x - 1];
        for (int k = 0; k < DCTSIZE2; k += 2) {
            JCOEF a = left[k];
            JCOEF b = right[k];
            left[k] = b;
            right[k] = a;
            a = left[k + 1];
            b = right[k + 1];
            left[k + 1] = static_cast<JCOEF>(-b);
            right[k + 1] = static_cast<JCOEF>(-a);
        }
    }
}

// Lets the decoder read on until it suspends again or meets the end of the image.
void Advance(TMirrorStream* stream)
{
    const long decoded = stream->DecodedGroup;
    const JOCTET* at = stream->Source.next_input_byte + stream->Source.bytes_in_buffer;
    if (jpeg_read_coefficients(stream->Decoder)) {
        stream->Finished = true;
        return;
    }
    if (stream->DecodedGroup == decoded &&
        stream->Source.next_input_byte + stream->Source.bytes_in_buffer == at)
        ERREXIT(reinterpret_cast<j_common_ptr>(stream->Decoder), JERR_INPUT_EMPTY);
}

JBLOCKARRAY AccessRows(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION startRow, JDIMENSION count,
                       boolean)
{
    TMirrorStream* stream = Stream(info);
    int c = 0;
    while (c < stream->Count && array != stream->Arrays[c])
        ++c;
    if (c == stream->Count)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    TMirrorComponent& rows = stream->Components[c];
    if (count != rows.Group || startRow % rows.Group != 0 || startRow / rows.Group >= rows.Groups)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    const JDIMENSION group = startRow / rows.Group;
    if (info->is_decompressor) {
        if (group < rows.Kept)
            ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
        if (!rows.Rows[startRow])
            Hold(info, rows, group);
        stream->DecodedGroup = std::max(stream->DecodedGroup, static_cast<long>(group));
        return rows.Rows + startRow;
    }
    // The encoder: a group is whole once the decoder has started the next one or finished the image.
    stream->EncodedGroup = static_cast<long>(group);
    while (!stream->Finished && stream->DecodedGroup <= static_cast<long>(group))
        Advance(stream);
    for (; rows.Kept < group; ++rows.Kept)
        Release(rows, rows.Kept);
    if (!rows.Rows[startRow])
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    if (!rows.Mirrored[group]) {
        for (JDIMENSION k = 0; k < rows.Group; ++k)
            MirrorRow(rows.Rows[startRow + k], rows.FlipWide);
        rows.Mirrored[group] = TRUE;
    }
    return rows.Rows + startRow;
}

// The files TurboJPEG mirrors on whole blocks and that decode in one pass: one scan of every component,
// Huffman-coded, sampled as TurboJPEG names it, a whole number of MCUs wide.
bool Streamable(const jpeg_decompress_struct& info)
{
    if (info.progressive_mode || info.arith_code || info.data_precision != 8 ||
        info.comps_in_scan != info.num_components)
        return false;
    const jpeg_component_info* components = info.comp_info;
    if (info.num_components == 1) {
        if (info.jpeg_color_space != JCS_GRAYSCALE || components[0].h_samp_factor != 1 ||
            components[0].v_samp_factor != 1)
            return false;
    } else if (info.num_components == 3) {
        if (info.jpeg_color_space != JCS_YCbCr || components[0].h_samp_factor > 2 ||
            components[0].v_samp_factor > 2)
            return false;
        for (int c = 1; c < 3; ++c)
            if (components[c].h_samp_factor != 1 || components[c].v_samp_factor != 1)
                return false;
    } else {
        return false;
    }
    return info.image_width % static_cast<JDIMENSION>(info.max_h_samp_factor * DCTSIZE) == 0;
}

struct TMirrorJob
{
    const std::vector<std::uint8_t>* Bytes;
    jpeg_decompress_struct* Decoder;
    jpeg_compress_struct* Encoder;
    TMirrorError* Error;
    TMirrorStream* Stream;
};

// The course of TurboJPEG's whole-image mirror (markers saved and copied, critical parameters copied, an
// Exif first marker in place of the JFIF header), with the rows mirrored as the encoder reaches them.
bool RunMirror(TMirrorJob* job)
{
    if (setjmp(job->Error->Jump))
        return false;
    j_decompress_ptr decoder = job->Decoder;
    j_compress_ptr encoder = job->Encoder;
    TMirrorStream* stream = job->Stream;
    decoder->err = &job->Error->Pub;
    encoder->err = &job->Error->Pub;
    jpeg_create_decompress(decoder);
    jpeg_create_compress(encoder);
    decoder->client_data = stream;
    encoder->client_data = stream;
    stream->Decoder = decoder;

    jpeg_source_mgr& source = stream->Source;
    source.init_source = InitSource;
    source.fill_input_buffer = FillInput;
    source.skip_input_data = SkipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    source.next_input_byte = job->Bytes->data();
    source.bytes_in_buffer = 0;
    stream->DataEnd = job->Bytes->data() + job->Bytes->size();
    decoder->src = &source;
    jpeg_save_markers(decoder, JPEG_COM, 0xFFFF);
    for (int n = 0; n < 16; ++n)
        jpeg_save_markers(decoder, JPEG_APP0 + n, 0xFFFF);
    if (jpeg_read_header(decoder, TRUE) != JPEG_HEADER_OK || !Streamable(*decoder))
        return false;

    decoder->mem->request_virt_barray = RequestRows;
    decoder->mem->access_virt_barray = AccessRows;
    encoder->mem->access_virt_barray = AccessRows;
    // The first rows; the arrays exist from here on.
    if (jpeg_read_coefficients(decoder))
        stream->Finished = true;
    if (stream->Count != decoder->num_components)
        return false;

    jpeg_destination_mgr& destination = stream->Destination;
    destination.init_destination = InitDestination;
    destination.empty_output_buffer = EmptyOutput;
    destination.term_destination = TermDestination;
    encoder->dest = &destination;
    jpeg_copy_critical_parameters(decoder, encoder);
    const jpeg_saved_marker_ptr first = decoder->marker_list;
    if (first && first->marker == JPEG_APP0 + 1 && first->data_length >= 6 &&
        std::memcmp(first->data, "Exif\0\0", 6) == 0)
        encoder->write_JFIF_header = FALSE;
    // One pass over the rows in order, or the window would not do.
    if (encoder->optimize_coding || encoder->scan_info)
        return false;
    jpeg_write_coefficients(encoder, stream->Arrays);
    for (jpeg_saved_marker_ptr marker = decoder->marker_list; marker; marker = marker->next) {
        if (encoder->write_JFIF_header && marker->marker == JPEG_APP0 && marker->data_length >= 5 &&
            std::memcmp(marker->data, "JFIF\0", 5) == 0)
            continue;
        if (encoder->write_Adobe_marker && marker->marker == JPEG_APP0 + 14 && marker->data_length >= 5 &&
            std::memcmp(marker->data, "Adobe", 5) == 0)
            continue;
        jpeg_write_marker(encoder, static_cast<int>(marker->marker), marker->data, marker->data_length);
    }
    jpeg_finish_compress(encoder);
    // Read on to the end of the image, so that damage after the last row fails here as it fails there.
    while (!stream->Finished)
        Advance(stream);
    jpeg_finish_decompress(decoder);
    return true;
}

struct TMirrorGuard
{
    jpeg_decompress_struct Decoder{};
    jpeg_compress_struct Encoder{};
    ~TMirrorGuard()
    {
        jpeg_destroy_compress(&Encoder);
        jpeg_destroy_decompress(&Decoder);
    }
};

} // namespace

bool MirrorJpegBytes(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& output)
{
    output.clear();
    try {
        // The mirror is about the size of the file: room for it from the start saves copying as it grows.
        output.reserve(bytes.size() + bytes.size() / 8 + kOutputStep);
    } catch (const std::bad_alloc&) {
        return false;
    }
    TMirrorGuard guard;
    TMirrorError error{};
    jpeg_std_error(&error.Pub);
    error.Pub.error_exit = MirrorErrorExit;
    error.Pub.emit_message = MirrorEmitMessage;
    error.Pub.output_message = MirrorOutputMessage;
    TMirrorStream stream{};
    stream.Output = &output;
    stream.DecodedGroup = -1;
    TMirrorJob job{&bytes, &guard.Decoder, &guard.Encoder, &error, &stream};
    return RunMirror(&job);
}

} // namespace platform
