// SPDX-License-Identifier: MIT
#include "panel/font_payload.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "panel/base64.hpp"

namespace torvane {

namespace {

// The container must begin with these bytes.
constexpr std::string_view FONT_CONTAINER_MAGIC = "PFPF1";

// Layout after the magic: for each name in FONT_SECTIONS, in order, a one-byte count, then that
// many commands, each a u16 LE size followed by that many bytes. A count of 0 gives an empty list,
// and the data must end exactly after the last section.
FontCommands parse_font_container(const Bytes& data, DestId dest) {
    if (data.size() < FONT_CONTAINER_MAGIC.size() ||
        !std::equal(FONT_CONTAINER_MAGIC.begin(), FONT_CONTAINER_MAGIC.end(), data.begin()))
        throw InvalidValueError("invalid font payload header");

    FontCommands commands;
    std::size_t pos = FONT_CONTAINER_MAGIC.size();
    for (std::string_view section : FONT_SECTIONS) {
        if (pos >= data.size()) throw InvalidValueError("truncated font payload: section " + std::string(section) + " missing");
        const std::size_t count = data[pos++];
        std::vector<Bytes>& list = commands[std::string(section)];
        list.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // pos never passes data.size(), so the subtraction cannot wrap.
            if (data.size() - pos < 2) throw InvalidValueError("truncated font command");
            // Low byte first: 0x03 0x01 gives 259.
            const std::size_t size = data[pos] | (static_cast<std::size_t>(data[pos + 1]) << 8);
            pos += 2;
            if (data.size() - pos < size) throw InvalidValueError("truncated font command");
            // The destination is added here, so one payload serves every panel model.
            Bytes command;
            command.reserve(dest.size() + size);
            command.insert(command.end(), dest.begin(), dest.end());
            command.insert(command.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                           data.begin() + static_cast<std::ptrdiff_t>(pos + size));
            list.push_back(std::move(command));
            pos += size;
        }
    }
    if (pos != data.size()) throw InvalidValueError("unexpected trailing font data");
    return commands;
}

}  // namespace

// Any Error from decoding or parsing is rethrown as a FontError carrying its description.
// Exceptions of other types pass through unchanged.
FontCommands load_font_commands(std::string_view payload_base64, DestId dest) {
    try {
        return parse_font_container(decode_base64_strict(payload_base64), dest);
    } catch (const Error& e) {
        throw FontError("Embedded MCDU font could not be loaded: " + describe(e));
    }
}

// Each call decodes and parses the embedded payload again for the given destination.
FontCommands load_embedded_font_commands(DestId dest) {
    return load_font_commands(EMBEDDED_PFP_FONT_PAYLOAD_B64, dest);
}

}  // namespace torvane
