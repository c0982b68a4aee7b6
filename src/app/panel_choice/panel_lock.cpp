// SPDX-License-Identifier: MIT
#include "app/panel_choice/panel_lock.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/errors.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: stable across builds and systems, which std::hash is not; two programs
// built apart must still agree on a panel's file.
std::uint64_t fnv1a(std::string_view text) {
    // The FNV-1a 64-bit offset basis; each byte is XORed in and then multiplied by the FNV prime.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

}  // namespace

fs::path panel_lock_folder(const std::optional<fs::path>& chosen) {
    if (chosen) return *chosen;
    // An explicit folder wins, then a non-empty TORVANE_LOCK_DIR; only the system folder is
    // prepared and checked here.
    if (const char* dir = std::getenv("TORVANE_LOCK_DIR"); dir && *dir) return fs::path(dir);
    fs::path folder = lock_file::system_folder();
    lock_file::prepare_system_folder(folder);
    return folder;
}

std::string name_hash(std::string_view name) {
    char hex[17];
    // Sixteen zero-padded hex digits give every panel name a file name of fixed length; 17 bytes
    // hold them plus the terminator.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
    return hex;
}

std::string panel_lock_file_name(std::string_view panel_name) {
    return "torvane-panel-" + name_hash(panel_name) + ".lock";
}

std::unique_ptr<PanelLock> PanelLock::try_take(const fs::path& folder, std::string_view panel_name) {
    return try_take_file(folder, panel_lock_file_name(panel_name));
}

std::unique_ptr<PanelLock> PanelLock::try_take_file(const fs::path& folder, const std::string& file_name) {
    std::error_code ec;
    // The folder is made on each take, so a removed folder is made again; one that already exists
    // is not an error.
    fs::create_directories(folder, ec);
    if (ec) throw IoError("cannot create the lock folder '" + folder.string() + "': " + ec.message());
    fs::path file = folder / file_name;
    const auto handle = lock_file::take(file);
    // Null means another holder has the file open; other failures throw from lock_file::take
    // instead.
    if (!handle) return nullptr;
    return std::unique_ptr<PanelLock>(new PanelLock(std::move(file), *handle));
}

// Destroying the PanelLock closes the handle, and that is what frees the panel for other programs.
PanelLock::~PanelLock() { lock_file::release(handle_); }

}  // namespace torvane
