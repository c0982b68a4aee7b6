// SPDX-License-Identifier: MIT
// Whole-file reads and writes of the generator; no FreeType, so the payload checks can use
// them where the generator itself is not built.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "font_generation.hpp"

namespace torvane::fontgen {

std::string read_text_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace torvane::fontgen
