// SPDX-License-Identifier: MIT
// The strict base64 decoder under the font payload.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "panel/base64.hpp"

namespace torvane {
namespace {

// Copies the characters of s byte for byte, so expected results can be written as text.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Base64, DecodesWithAndWithoutPaddingIgnoringWhiteSpace) {
    EXPECT_EQ(decode_base64_strict(""), Bytes{});
    EXPECT_EQ(decode_base64_strict("UEZQ"), bytes_of("PFP"));
    EXPECT_EQ(decode_base64_strict("UEZQRjE="), bytes_of("PFPF1"));
    EXPECT_EQ(decode_base64_strict("UEZQRg=="), bytes_of("PFPF"));
    EXPECT_EQ(decode_base64_strict(" UE\r\nZQ\tRjE=\n"), bytes_of("PFPF1"));
    // The two symbol characters decode as 62, 63, 62, 63, whose bits pack into FB FF BF.
    EXPECT_EQ(decode_base64_strict("+/+/"), (Bytes{0xFB, 0xFF, 0xBF}));
}

TEST(Base64, RefusesAnythingOutsideTheAlphabetAndBadPadding) {
    // Each case breaks one rule: a length that is not a multiple of 4, the '-' or '_' characters,
    // a high byte, padding before the data ends, too much padding, or data after padding.
    for (const char* bad : {"UEZ", "UEZQR", "UE-Q", "UE_Q", "UEZQ\x80RjE=", "UEZ=RjE=", "=EZQ", "U===", "====",
                            "UEZQRjE=UEZQ", "UEZQRjE==", "UE=Q"}) {
        EXPECT_THROW(decode_base64_strict(bad), InvalidValueError) << bad;
    }
}

}  // namespace
}  // namespace torvane
