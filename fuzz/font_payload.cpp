// SPDX-License-Identifier: MIT
// The font payload loader and its base64 decoder.
//
// Properties: any text gives the font commands or a FontError, nothing else; commands that
// load are exactly the container the text decodes to (each one the destination followed by
// its body), and a container that the format allows always loads; base64 text decodes to
// bytes that encode back to it, and encoded bytes decode back to themselves.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/errors.hpp"
#include "fuzz_check.hpp"
#include "panel/base64.hpp"
#include "panel/font_payload.hpp"

namespace {

using torvane::Bytes;
using torvane::fuzz::check;
using torvane::fuzz::fail;

std::string encode_base64(const Bytes& bytes) {
    static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) v |= bytes[i + 2];
        out.push_back(ALPHABET[(v >> 18) & 63]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        out.push_back(n > 1 ? ALPHABET[(v >> 6) & 63] : '=');
        out.push_back(n > 2 ? ALPHABET[v & 63] : '=');
    }
    return out;
}

// The container as the format describes it: "PFPF1", then four sections of a count byte
// and that many (u16 LE size, body) entries, and nothing after them. nullopt if malformed.
std::optional<torvane::FontCommands> parse_container(const Bytes& data, torvane::DestId dest) {
    if (data.size() < 5 || std::string(data.begin(), data.begin() + 5) != "PFPF1") return std::nullopt;
    torvane::FontCommands commands;
    std::size_t pos = 5;
    for (std::string_view section : torvane::FONT_SECTIONS) {
        if (pos + 1 > data.size()) return std::nullopt;
        const unsigned count = data[pos++];
        auto& list = commands[std::string(section)];
        for (unsigned i = 0; i < count; ++i) {
            if (pos + 2 > data.size()) return std::nullopt;
            const std::size_t body = data[pos] + 256u * data[pos + 1];
            pos += 2;
            if (pos + body > data.size()) return std::nullopt;
            Bytes command(dest.begin(), dest.end());
            command.insert(command.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                           data.begin() + static_cast<std::ptrdiff_t>(pos + body));
            list.push_back(std::move(command));
            pos += body;
        }
    }
    if (pos != data.size()) return std::nullopt;
    return commands;
}

std::optional<torvane::FontCommands> load(std::string_view text, torvane::DestId dest) {
    try {
        return torvane::load_font_commands(text, dest);
    } catch (const torvane::FontError&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        fail(std::string("the loader raised something other than a FontError: ") + e.what());
    }
}

std::optional<Bytes> decode(std::string_view text) {
    try {
        return torvane::decode_base64_strict(text);
    } catch (const torvane::InvalidValueError&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        fail(std::string("base64 raised something other than a ValueError: ") + e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const torvane::DestId dest{in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
    std::string text;
    std::optional<Bytes> container;
    if (in.ConsumeBool()) {
        // The input is the container; encoded here, with white space where the input says.
        const Bytes raw =
            in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, in.remaining_bytes()));
        const std::string encoded = encode_base64(raw);
        for (char c : encoded) {
            text.push_back(c);
            if (in.remaining_bytes() > 0 && in.ConsumeIntegralInRange(0, 7) == 0)
                text.push_back(" \t\r\n"[in.ConsumeIntegralInRange(0, 3)]);
        }
        const std::optional<Bytes> decoded = decode(text);
        check(decoded == raw, "encoded bytes do not decode back to themselves");
        container = raw;
    } else {
        text = in.ConsumeRemainingBytesAsString();
        container = decode(text);
        if (container) {
            std::string clean;
            for (char c : text)
                if (std::string_view(" \t\n\r\v\f").find(c) == std::string_view::npos) clean.push_back(c);
            check(encode_base64(*container).size() == clean.size(), "decoded length does not fit the text");
            check(decode(encode_base64(*container)) == container, "decoded bytes do not encode back");
        }
    }

    const std::optional<torvane::FontCommands> loaded = load(text, dest);
    const std::optional<torvane::FontCommands> expected =
        container ? parse_container(*container, dest) : std::optional<torvane::FontCommands>{};
    check(loaded.has_value() == expected.has_value(),
          [&] { return loaded ? "a malformed container loaded" : "a well-formed container was refused"; });
    if (loaded) check(*loaded == *expected, "loaded commands differ from the container");
    return 0;
}
