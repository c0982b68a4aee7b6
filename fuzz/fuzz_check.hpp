// SPDX-License-Identifier: MIT
#pragma once
// The fuzz targets' assertion: a broken property prints what broke and aborts, which
// libFuzzer reports as a crash and saves the input for.

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace torvane::fuzz {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

// The message is made only when the property is broken: the checks run on every input.
template <class Message>
requires std::invocable<Message&>
void check(bool holds, Message&& message) {
    if (!holds) fail(message());
}

// Bytes made printable for a failure message.
inline std::string shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace torvane::fuzz
