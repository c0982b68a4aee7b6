// SPDX-License-Identifier: MIT
#include "core/utf8.hpp"

namespace torvane {

namespace {

// The length of a sequence with this lead byte and the allowed range of its second byte
// (which rules out overlong forms, surrogates and values above U+10FFFF); length 0 for a
// byte that cannot start a sequence. Every later byte is 80..BF.
struct LeadInfo {
    int length;
    unsigned char second_low;
    unsigned char second_high;
};

// C0, C1 and F5..FF get length 0, as do the continuation bytes 80..BF. C0 and C1 could only start
// overlong two-byte forms.
LeadInfo lead_info(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

bool fits(const LeadInfo& info, std::size_t index, unsigned char b) {
    // index 1 is the byte right after the lead. Only that byte has a lead-specific range; every
    // later byte just needs 80..BF.
    return index == 1 ? (b >= info.second_low && b <= info.second_high) : (b >= 0x80 && b <= 0xBF);
}

}  // namespace

// pos must be below text.size(). A well-formed sequence advances pos past all of its bytes. A bad
// lead, a sequence cut off by the end of the text, or a misfit byte advances pos by one byte only
// and yields REPLACEMENT_CHARACTER.
char32_t utf8_next(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    const LeadInfo info = lead_info(lead);
    const auto length = static_cast<std::size_t>(info.length);
    if (length == 1) {
        ++pos;
        return lead;
    }
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return REPLACEMENT_CHARACTER;
    }
    // 0x7F >> length keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3 and
    // 0x07 for 4. For E2 82 AC, cp goes 0x02, then 0x82, then 0x20AC.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if (!fits(info, i, b)) {
            ++pos;
            return REPLACEMENT_CHARACTER;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += length;
    return cp;
}

// out must have room for four bytes. Surrogates and values above 0x10FFFF are written as a single
// '?'. The surrogate test comes after the two-byte case, which is safe because every surrogate is
// at least 0x800.
std::size_t utf8_encode(char32_t ch, std::uint8_t* out) {
    if (ch < 0x80) {
        out[0] = static_cast<std::uint8_t>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (ch >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
        return 2;
    }
    if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) {
        out[0] = '?';
        return 1;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (ch >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (ch >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (ch & 0x3F));
    return 4;
}

// Bytes can arrive in arbitrary chunks. A sequence cut off at the end of one chunk is kept in
// pending_ and joined with the next chunk. Well-formed sequences are copied through unchanged
// rather than re-encoded.
std::string Utf8Decoder::decode(std::string_view bytes) {
    std::string in;
    std::string_view data = bytes;
    if (!pending_.empty()) {
        in = pending_;
        in.append(bytes);
        pending_.clear();
        data = in;
    }
    std::string out;
    out.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        const auto b = static_cast<unsigned char>(data[i]);
        const LeadInfo info = lead_info(b);
        if (info.length == 1) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        if (info.length == 0) {
            out.append(REPLACEMENT_CHARACTER_UTF8);
            ++i;
            continue;
        }
        // Count the bytes that still fit a well-formed sequence.
        std::size_t good = 1;
        bool broken = false;
        while (good < static_cast<std::size_t>(info.length)) {
            if (i + good >= data.size()) break;
            if (!fits(info, good, static_cast<unsigned char>(data[i + good]))) {
                broken = true;
                break;
            }
            ++good;
        }
        if (good == static_cast<std::size_t>(info.length)) {
            out.append(data.substr(i, good));
            i += good;
        } else if (broken) {
            out.append(REPLACEMENT_CHARACTER_UTF8);
            // This skips the lead and the bytes that fit so far. The byte that broke the sequence
            // is read again as a possible new lead, so E2 41 becomes a replacement character
            // followed by 'A'.
            i += good;
        } else {
            // This branch is reached only when data ends inside an otherwise well-formed sequence,
            // so pending_ holds at most three bytes.
            pending_.assign(data.substr(i));  // the rest of this character is still on its way
            break;
        }
    }
    return out;
}

}  // namespace torvane
