// SPDX-License-Identifier: MIT
#include "base64_text.hpp"

#include <array>

namespace torvane::fontgen {
namespace {

constexpr std::string_view ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    const auto pos = ALPHABET.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

}  // namespace

// Each group of up to 3 bytes becomes 4 characters, and a final group of 1 or 2 bytes is padded
// with '='. For example, one byte 0x4D gives v = 0x4D0000, which yields 'T' (19), 'Q' (16), '='
// and '='. The flat text is then cut into lines of line_length. Every line, including a shorter
// last one, ends in '\n'. Empty input gives an empty string, not a lone newline.
std::string base64_encode_lines(const std::vector<std::uint8_t>& bytes, std::size_t line_length) {
    std::string flat;
    // Rounds up to whole groups: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
    flat.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) v |= bytes[i + 2];
        flat += ALPHABET[(v >> 18) & 63];
        flat += ALPHABET[(v >> 12) & 63];
        flat += n > 1 ? ALPHABET[(v >> 6) & 63] : '=';
        flat += n > 2 ? ALPHABET[v & 63] : '=';
    }
    std::string out;
    for (std::size_t i = 0; i < flat.size(); i += line_length) {
        // append clamps the count at the end of flat, so the last line simply holds what is left.
        out.append(flat, i, line_length);
        out += '\n';
    }
    return out;
}

// White space is stripped first, so wrapped text decodes. Each group of 4 is then checked
// character by character before its 1 to 3 bytes are emitted.
std::vector<std::uint8_t> base64_decode_strict(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!is_space(c)) clean += c;
    // A dangling group of 1 to 3 characters fails here rather than being decoded in part.
    if (clean.size() % 4 != 0) throw std::invalid_argument("base64 text length is not a multiple of 4");

    std::vector<std::uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        std::array<int, 4> s{};
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = clean[i + k];
            if (c == '=') {
                // Padding is accepted only in the final group and only at positions 2 and 3, so a
                // group keeps at least two data characters.
                if (!last || k < 2) throw std::invalid_argument("misplaced base64 padding");
                ++pad;
                s[k] = 0;
                continue;
            }
            // A data character after an '=' (as in "AB=C") is rejected, so padding can only close
            // a group.
            if (pad > 0) throw std::invalid_argument("misplaced base64 padding");
            // sextet gives -1 for '=' too, so padding must be handled above before this lookup.
            s[k] = sextet(c);
            if (s[k] < 0) throw std::invalid_argument("invalid base64 character");
        }
        const std::uint32_t v = (static_cast<std::uint32_t>(s[0]) << 18) | (static_cast<std::uint32_t>(s[1]) << 12) |
                                (static_cast<std::uint32_t>(s[2]) << 6) | static_cast<std::uint32_t>(s[3]);
        // Non-canonical encodings (stray bits under the padding) are rejected too.
        if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0))
            throw std::invalid_argument("non-zero bits under base64 padding");
        // The top byte is always real. The second exists unless two characters were padding, and
        // the third only when none was, so "TQ==" yields just 0x4D.
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

}  // namespace torvane::fontgen
