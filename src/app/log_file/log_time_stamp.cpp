// SPDX-License-Identifier: MIT
#include <cstdio>

#include "app/log_file/log_file.hpp"

namespace torvane {

std::string format_time_stamp(const LocalTime& t) {
    char text[64];
    // Zero-padded fields give a fixed 23-character stamp for in-range values; the 64-byte buffer
    // leaves room for wider out-of-range numbers, which snprintf cuts short.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

std::string local_time_stamp() { return format_time_stamp(local_time_now()); }

}  // namespace torvane
