// SPDX-License-Identifier: MIT
#pragma once
// Incremental UTF-8 decoding of a received byte stream: a character split between two
// receives comes out whole once its last byte arrives; every ill-formed sequence becomes
// one U+FFFD per maximal subpart (the usual "replace" practice).
// Threads: one owner (the receive thread); no locks.

#include <cstddef>
#include <string>
#include <string_view>

namespace torvane {

class Utf8Decoder {
public:
    // Valid UTF-8 for the given bytes; an unfinished character at the end is kept back.
    std::string decode(std::string_view bytes);
    // Forgets a kept-back unfinished character (a new connection starts clean).
    void reset() { pending_.clear(); }
    std::size_t pending_size() const { return pending_.size(); }

private:
    std::string pending_;
};

inline constexpr std::string_view REPLACEMENT_CHARACTER_UTF8 = "\xEF\xBF\xBD";

}  // namespace torvane
