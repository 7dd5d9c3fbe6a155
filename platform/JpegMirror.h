#pragma once
// The lossless left-right mirror of a JPEG file's bytes, streamed: one row of blocks is decoded, mirrored
// and encoded while the next is read, so only a few rows of coefficients are ever held instead of the
// whole picture's. It writes the very bytes TurboJPEG's whole-image transform writes.

#include <cstdint>
#include <vector>

namespace platform {

// The mirrored file into `output`. False, with `output` undefined, for any file it does not stream: one
// that is progressive, arithmetic-coded, scanned a component at a time, sampled otherwise than 4:4:4,
// 4:2:2, 4:4:0, 4:2:0 or grey, or not a whole number of MCUs wide, and for one whose decoding warns
// (damage, a cut end). TransformJpegBytes decides those.
bool MirrorJpegBytes(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& output);

} // namespace platform
