// SPDX-License-Identifier: MIT
#pragma once
// Whole-file reads and replacements of the settings file, with the system's error text.
// Callers serialise them (the settings lock); they run on any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::ini {

// A settings file is a few hundred bytes; anything far larger is not one, and reading it
// whole would cost its size in memory at every run.
inline constexpr std::uintmax_t MAX_SETTINGS_FILE_BYTES = 1024 * 1024;

// Why the bytes cannot be UTF-8 settings text ("it starts with a UTF-16 byte-order mark",
// "it holds NUL bytes"), or nullopt when they may be. Invalid UTF-8 sequences are
// accepted: such a file is still read, and kept byte for byte by an update.
std::optional<std::string> not_utf8_text_reason(std::string_view bytes);

// The file's bytes, or nullopt when there is no file. Raises IoError, naming the file,
// when it cannot be read, is not a regular file (a folder, a FIFO, a device: never opened,
// so a FIFO cannot block), holds more than MAX_SETTINGS_FILE_BYTES, or is not UTF-8 text.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file's contents; `previous` is what it holds now (nullopt: no file). The
// text is written to a temporary file beside it and renamed over it, so a write that
// fails (a full disk, a quota, a file-size limit) leaves the file as it was. Only where no
// temporary file can be created at all is the file written in place, and then the
// previous text is put back if that write fails. A file whose permissions forbid writing
// is left alone. Every failure raises IoError.
void replace_text_file(const std::filesystem::path& path, std::string_view contents,
                       const std::optional<std::string>& previous);

}  // namespace torvane::ini
