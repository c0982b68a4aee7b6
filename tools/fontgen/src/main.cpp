// SPDX-License-Identifier: MIT
// fontgen: writes the panel's embedded font payload (both fonts in the "PFPF1" container,
// base64) from DejaVu Sans Mono, and a contact sheet of what the payload decodes to.
//
//   fontgen --out src/panel/embedded_font.b64 --sheet docs/font_sheet.png
//   fontgen --check src/panel/embedded_font.b64      exit 0 when the file is up to date
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "contact_sheet.hpp"
#include "font_generation.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: fontgen [--font FILE.ttf] [--out PAYLOAD.b64] [--sheet SHEET.png] [--check PAYLOAD.b64]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace torvane::fontgen;
    std::string font = DEFAULT_FONT_PATH, out, sheet, check;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--font") font = argv[++i];
        else if (arg == "--out") out = argv[++i];
        else if (arg == "--sheet") sheet = argv[++i];
        else if (arg == "--check") check = argv[++i];
        else return usage();
    }
    if (out.empty() && sheet.empty() && check.empty()) return usage();

    try {
        const GeneratedFont generated = generate_font(font);
        // Listed once: both sizes draw the same symbols.
        std::printf("drawn by fontgen, not taken from %s:", font.c_str());
        for (std::size_t i = 0; i < generated.drawn.size() / 2; ++i)
            std::printf(" U+%04X", static_cast<unsigned>(generated.drawn[i]));
        std::printf("\n");
        if (!out.empty()) {
            write_text_file(out, generated.payload);
            std::printf("wrote %s\n", out.c_str());
        }
        if (!sheet.empty()) {
            const DecodedFonts decoded = decode_payload_text(generated.payload);
            write_png(sheet, render_contact_sheet(decoded.large, decoded.small));
            std::printf("wrote %s\n", sheet.c_str());
        }
        if (!check.empty()) {
            if (read_text_file(check) != generated.payload) {
                std::fprintf(stderr, "%s differs from the generated payload; run fontgen --out %s\n", check.c_str(),
                             check.c_str());
                return 1;
            }
            std::printf("%s is up to date\n", check.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
