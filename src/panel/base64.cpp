// SPDX-License-Identifier: MIT
#include "panel/base64.hpp"

#include <array>
#include <string>

#include "core/errors.hpp"

namespace torvane {

namespace {

// Maps each byte to its 6-bit value in the standard alphabet; every other byte stays -1, which the
// decoder rejects.
constexpr std::array<std::int8_t, 256> make_decode_table() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr std::array<std::int8_t, 256> DECODE_TABLE = make_decode_table();

constexpr bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// White space anywhere is dropped first. The rest must then be a multiple of 4 long, with at most
// two trailing '='. Empty input gives empty output.
Bytes decode_base64_strict(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!is_white_space(c)) clean.push_back(c);

    if (clean.size() % 4 != 0)
        throw InvalidValueError("invalid base64: length " + std::to_string(clean.size()) +
                                " is not a multiple of 4 (incorrect padding)");

    std::size_t padding = 0;
    while (padding < clean.size() && padding < 3 && clean[clean.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) throw InvalidValueError("invalid base64: incorrect padding");

    Bytes out;
    out.reserve(clean.size() / 4 * 3);
    const std::size_t data_chars = clean.size() - padding;
    std::uint32_t acc = 0;
    int bits = 0;
    // Each character adds 6 bits to acc, and a byte is emitted whenever 8 or more are held. For
    // "TWE=": T (19) and W (22) give 12 bits, so 0x4D is emitted with 4 left; E (4) brings that to
    // 10, so 0x61 is emitted and the last 2 bits are dropped. Bits held never exceed 13, so acc
    // losing high bits off its 32-bit top does not matter.
    for (std::size_t i = 0; i < data_chars; ++i) {
        const char c = clean[i];
        const int v = DECODE_TABLE[static_cast<unsigned char>(c)];
        if (v < 0) {
            // An '=' met here lies before the counted trailing padding.
            if (c == '=') throw InvalidValueError("invalid base64: padding before the end of the data");
            throw InvalidValueError("invalid base64: character outside the alphabet at position " +
                                    std::to_string(i));
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace torvane
