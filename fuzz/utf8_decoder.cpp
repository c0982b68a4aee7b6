// SPDX-License-Identifier: MIT
// The incremental UTF-8 decoder of the simulator link. Properties: decoding a stream in
// pieces gives exactly the text (and the kept-back tail) of decoding it whole; the text is
// always well-formed UTF-8; well-formed input passes unchanged; at most one unfinished
// character is ever kept back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "core/utf8.hpp"

namespace {

using torvane::fuzz::check;
using torvane::fuzz::shown;

// Well-formed UTF-8 as Unicode defines it (no overlong forms, no surrogates, nothing
// beyond U+10FFFF); written apart from the decoder on purpose.
bool well_formed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int n = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            n = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(n) > s.size()) return false;
        for (int k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr std::uint32_t MIN[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < MIN[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string stream = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, size));

    torvane::Utf8Decoder whole_decoder;
    const std::string whole = whole_decoder.decode(stream);
    check(well_formed(whole), [&] { return "decoded text is not well-formed: " + shown(whole); });
    check(whole_decoder.pending_size() <= 3, "more than one unfinished character kept back");
    if (well_formed(stream)) check(whole == stream, [&] { return "well-formed input changed: " + shown(stream); });

    // The rest of the input says where the stream is cut; zero-length pieces included.
    torvane::Utf8Decoder piece_decoder;
    std::string pieces;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        const std::size_t n =
            in.remaining_bytes() > 0 ? in.ConsumeIntegralInRange<std::size_t>(0, 8) : stream.size() - pos;
        const std::size_t take = std::min(n, stream.size() - pos);
        pieces += piece_decoder.decode(std::string_view(stream).substr(pos, take));
        check(piece_decoder.pending_size() <= 3, "more than one unfinished character kept back");
        pos += take;
    }
    check(pieces == whole, [&] { return "pieces decode to " + shown(pieces) + ", whole to " + shown(whole); });
    check(piece_decoder.pending_size() == whole_decoder.pending_size(), "different unfinished tail");
    return 0;
}
