// SPDX-License-Identifier: MIT
#include "png_writer.hpp"

#include <array>
#include <fstream>
#include <stdexcept>

#ifdef TORVANE_FONTGEN_HAVE_ZLIB
#include <zlib.h>
#endif

namespace torvane::fontgen {
namespace {

// Builds the 256-entry lookup table for the reflected CRC-32 polynomial that PNG chunk CRCs use.
// Entry n is n pushed through eight bit steps, and the polynomial is xored in whenever a 1 falls
// out of the low bit.
std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t len, std::uint32_t crc = 0) {
    // The function-local static builds the table on the first call only; every later call reuses
    // it.
    static const auto table = make_crc_table();
    // Inverting on entry and on exit is the standard CRC-32 conditioning. Passing a previous
    // result back in as crc continues a running checksum over more data.
    crc = ~crc;
    for (std::size_t i = 0; i < len; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The zlib trailer checksum. a is one plus the sum of the bytes and b is the sum of the running a
// values, both modulo 65521, with b in the high half. Empty input gives 1.
std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// PNG lengths, CRCs and the zlib trailer are all big-endian, so the most significant byte goes
// first.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the four type bytes and the data but not the length, so it starts just after
    // the length written above.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

// zlib header, stored deflate blocks of at most 65,535 bytes, Adler-32 of the raw data.
std::vector<std::uint8_t> zlib_stored(const std::vector<std::uint8_t>& raw) {
    // A zlib header for deflate with a 32 KiB window. 0x7801 is a multiple of 31, which the header
    // check requires.
    std::vector<std::uint8_t> out = {0x78, 0x01};
    std::size_t pos = 0;
    // A do-while, so empty raw data still produces one final stored block of length 0; a deflate
    // stream needs at least one block.
    do {
        const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
        const bool final_block = pos + len == raw.size();
        // Bit 0 marks the last block and the type bits stay 00 for a stored block. The header is a
        // whole byte, so the LEN that follows is already byte-aligned.
        out.push_back(final_block ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(len));
        out.push_back(static_cast<std::uint8_t>(len >> 8));
        // LEN and then its one's complement NLEN, each little-endian. For example, 70,000 raw
        // bytes give a block of 65,535 and then a final block of 4,465.
        out.push_back(static_cast<std::uint8_t>(~len));
        out.push_back(static_cast<std::uint8_t>(~len >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                   raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
        pos += len;
    } while (pos < raw.size());
    put_be32(out, adler32(raw));
    return out;
}

}  // namespace

// The buffer is sized width × height × 3 and then painted, so every pixel starts with the given
// colour.
RgbImage::RgbImage(int w, int h, std::uint32_t colour) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {
    fill_rect(0, 0, w, h, colour);
}

void RgbImage::put(int x, int y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // Byte offset of a pixel. For example, (2, 1) in an image 3 wide is (1·3 + 2)·3 = 15.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    rgb[at] = static_cast<std::uint8_t>(colour >> 16);
    rgb[at + 1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[at + 2] = static_cast<std::uint8_t>(colour);
}

// There is no clipping here; put drops each out-of-range pixel, so a rectangle that is partly
// outside the image is drawn only where it overlaps.
void RgbImage::fill_rect(int x, int y, int w, int h, std::uint32_t colour) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) put(xx, yy, colour);
}

std::vector<std::uint8_t> encode_png(const RgbImage& image) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    put_be32(ihdr, static_cast<std::uint32_t>(image.width));
    put_be32(ihdr, static_cast<std::uint32_t>(image.height));
    // Together with the two 32-bit sizes these make the 13-byte IHDR body.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, no filter choice, no interlace
    put_chunk(out, "IHDR", ihdr);

    std::vector<std::uint8_t> raw;
    // Each scanline is one filter-type byte followed by width × 3 colour bytes.
    raw.reserve(static_cast<std::size_t>(image.height) * (1 + image.width * 3));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = image.rgb.begin() + static_cast<std::ptrdiff_t>(y) * image.width * 3;
        raw.insert(raw.end(), row, row + image.width * 3);
    }
#ifdef TORVANE_FONTGEN_HAVE_ZLIB
    // The contact sheet is committed; compressed it is a few dozen kilobytes, not megabytes.
    uLongf packed_len = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_len);
    // Level 9 gives the smallest output. If compress2 fails, the stored-block stream is written
    // instead, so an IDAT is always produced.
    if (compress2(packed.data(), &packed_len, raw.data(), static_cast<uLong>(raw.size()), 9) == Z_OK) {
        packed.resize(packed_len);
        put_chunk(out, "IDAT", packed);
    } else {
        put_chunk(out, "IDAT", zlib_stored(raw));
    }
#else
    put_chunk(out, "IDAT", zlib_stored(raw));
#endif
    // IEND has an empty body, so the chunk is its zero length, its type and the CRC of the type
    // alone.
    put_chunk(out, "IEND", {});
    return out;
}

void write_png(const std::string& path, const RgbImage& image) {
    const auto bytes = encode_png(image);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    // The stream is checked both after opening and after writing, so an open failure and a write
    // failure give the same error.
    if (!f) throw std::runtime_error("cannot write " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace torvane::fontgen
