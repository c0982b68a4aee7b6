// SPDX-License-Identifier: MIT
#pragma once
// A minimal PNG writer: 8-bit RGB. Compressed with zlib when the build has it, otherwise
// a zlib stream of stored (uncompressed) deflate blocks.
#include <cstdint>
#include <string>
#include <vector>

namespace torvane::fontgen {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row-major, 3 bytes a pixel

    RgbImage(int w, int h, std::uint32_t colour);
    void put(int x, int y, std::uint32_t colour);  // 0xRRGGBB; outside pixels are ignored
    void fill_rect(int x, int y, int w, int h, std::uint32_t colour);
};

std::vector<std::uint8_t> encode_png(const RgbImage& image);
void write_png(const std::string& path, const RgbImage& image);  // throws std::runtime_error

}  // namespace torvane::fontgen
