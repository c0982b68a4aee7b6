// SPDX-License-Identifier: MIT
#include "sim/utf8_decoder.hpp"

namespace torvane {

namespace {

// Length of a sequence with this lead byte and the allowed range of its second byte;
// 0 for a byte that cannot start a sequence.
struct LeadInfo {
    int length;
    unsigned char second_low;
    unsigned char second_high;
};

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

}  // namespace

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
            const auto c = static_cast<unsigned char>(data[i + good]);
            const bool fits = good == 1 ? (c >= info.second_low && c <= info.second_high) : (c >= 0x80 && c <= 0xBF);
            if (!fits) {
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
            i += good;
        } else {
            pending_.assign(data.substr(i));  // the rest of this character is still on its way
            break;
        }
    }
    return out;
}

}  // namespace torvane
