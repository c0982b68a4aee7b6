#include "core/ini_file_io.hpp"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "core/errors.hpp"

namespace torvane::ini {

namespace fs = std::filesystem;

namespace {

// The system's text for the errno left by a failed stream operation.
std::string errno_text(int err) {
    if (err == 0) return "unknown error";
    return std::generic_category().message(err);
}

[[noreturn]] void raise_io(const std::string& what, const fs::path& path, const std::string& reason) {
    throw IoError(what + " '" + path.string() + "': " + reason);
}

// Writes the whole text into path (created or truncated). Returns the errno text on failure.
std::optional<std::string> write_whole(const fs::path& path, std::string_view contents) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return errno_text(errno);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.flush();
    if (!out) return errno_text(errno);
    out.close();
    if (out.fail()) return errno_text(errno);
    return std::nullopt;
}

fs::path temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 rng{std::random_device{}()};
    std::ostringstream name;
    name << '.' << path.filename().string() << '.' << std::hex << rng() << '.' << counter.fetch_add(1) << ".tmp";
    return path.parent_path() / name.str();
}

}  // namespace

std::optional<std::string> read_text_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return std::nullopt;
    if (ec) raise_io("cannot read", path, ec.message());
    if (fs::is_directory(st)) raise_io("cannot read", path, std::generic_category().message(EISDIR));

    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) raise_io("cannot read", path, errno_text(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) raise_io("cannot read", path, errno_text(errno));
    return buffer.str();
}

void replace_text_file(const fs::path& given, std::string_view contents) {
    // Write through a symbolic link rather than replacing the link itself.
    std::error_code ec;
    fs::path path = given;
    if (fs::is_symlink(fs::symlink_status(given, ec))) {
        const fs::path target = fs::canonical(given, ec);
        if (!ec) path = target;
    }

    const fs::path temp = temporary_sibling(path);
    if (!write_whole(temp, contents)) {
        // Keep the permissions the user gave the file.
        const fs::file_status old = fs::status(path, ec);
        if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);
        fs::rename(temp, path, ec);
        if (!ec) return;
    }
    fs::remove(temp, ec);

    if (auto failure = write_whole(path, contents)) raise_io("cannot write", path, *failure);
}

}  // namespace torvane::ini
