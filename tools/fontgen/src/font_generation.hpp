// SPDX-License-Identifier: MIT
#pragma once
// The whole generation in one call, shared by the command-line tool and its test.
#include <string>
#include <vector>

#include "font_container.hpp"

namespace torvane::fontgen {

inline constexpr const char* DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct GeneratedFont {
    std::string payload;          // the payload file's exact text
    std::vector<char32_t> drawn;  // symbols drawn by the generator, large font first
};

GeneratedFont generate_font(const std::string& font_path);  // throws on a missing font

std::string read_text_file(const std::string& path);  // throws std::runtime_error
void write_text_file(const std::string& path, const std::string& text);

}  // namespace torvane::fontgen
