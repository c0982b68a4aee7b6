#include "font_generation.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "font_builder.hpp"

namespace torvane::fontgen {

GeneratedFont generate_font(const std::string& font_path) {
    const GlyphRasteriser font(font_path);
    BuildNotes notes;
    const GlyphTable large = build_glyph_table(font, LARGE_CELL, &notes);
    const GlyphTable small = build_glyph_table(font, SMALL_CELL, &notes);
    return GeneratedFont{payload_text(large, small), notes.drawn};
}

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
