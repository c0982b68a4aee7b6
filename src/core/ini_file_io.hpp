#pragma once
// Whole-file reads and replacements of the settings file, with the system's error text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::ini {

// The file's bytes, or nullopt when there is no file. Any other failure raises IoError.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Replaces the file's contents: written to a temporary file in the same folder and renamed
// over the old one, so a failed write never leaves half a file; where no temporary file can
// be made or renamed, the file is written directly. Failures raise IoError.
void replace_text_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace torvane::ini
