// SPDX-License-Identifier: MIT
#include "ini_file_io.hpp"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "core/errors.hpp"
#include "core/regular_file.hpp"

namespace torvane::ini {

namespace fs = std::filesystem;

namespace {

// The system's text for the errno left by a failed stream operation.
std::string errno_text(int err) {
    if (err == 0) return "unknown error";
    return std::generic_category().message(err);
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

[[noreturn]] void raise_io(const std::string& what, const fs::path& path, const std::string& reason) {
    throw IoError(what + " " + quoted(path) + ": " + reason);
}

struct WriteOutcome {
    bool opened = false;
    std::optional<std::string> failure;  // the system's text; none when all was written
};

// Writes the whole text into path (created or truncated).
WriteOutcome write_whole(const fs::path& path, std::string_view contents) {
    WriteOutcome outcome;
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        outcome.failure = errno_text(errno);
        return outcome;
    }
    outcome.opened = true;
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.flush();
    if (!out) {
        outcome.failure = errno_text(errno);
        return outcome;
    }
    out.close();
    if (out.fail()) outcome.failure = errno_text(errno);
    return outcome;
}

fs::path temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 rng{std::random_device{}()};
    std::ostringstream name;
    name << '.' << path.filename().string() << '.' << std::hex << rng() << '.' << counter.fetch_add(1) << ".tmp";
    return path.parent_path() / name.str();
}

// Mode bits rather than an access check: a process with every right (root, an
// administrator) would pass that check and replace the file the user protected. The
// Windows read-only attribute shows as missing write bits.
bool write_protected(const fs::file_status& st) {
    return (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Only where not even a temporary file could be made: the file itself, with the previous
// text put back if the write fails part-way.
void write_in_place(const fs::path& path, std::string_view contents, const std::optional<std::string>& previous) {
    const WriteOutcome written = write_whole(path, contents);
    if (!written.failure) return;
    if (written.opened) {
        std::error_code ec;
        if (previous)
            write_whole(path, *previous);
        else
            fs::remove(path, ec);
    }
    raise_io("cannot write", path, *written.failure);
}

}  // namespace

std::optional<std::string> not_utf8_text_reason(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xFF\xFE\x00\x00"sv) || bytes.starts_with("\x00\x00\xFE\xFF"sv))
        return "it starts with a UTF-32 byte-order mark";
    if (bytes.starts_with("\xFF\xFE"sv) || bytes.starts_with("\xFE\xFF"sv)) return "it starts with a UTF-16 byte-order mark";
    if (bytes.find('\0') != std::string_view::npos) return "it holds NUL bytes";
    return std::nullopt;
}

std::optional<std::string> read_text_file(const fs::path& path) {
    // Checked before opening: opening a FIFO would wait for a writer, forever.
    if (!regular_file_exists(path, "settings file")) return std::nullopt;
    const auto too_large = [&](std::uintmax_t size) {
        return IoError(quoted(path) + " is too large for a settings file (" + std::to_string(size) +
                       " bytes; at most 1 MiB)");
    };
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) raise_io("cannot read", path, ec.message());
    if (size > MAX_SETTINGS_FILE_BYTES) throw too_large(size);

    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) raise_io("cannot read", path, errno_text(errno));
    // Never more than the limit, even if the file grew since it was measured.
    std::string bytes;
    char chunk[16 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > MAX_SETTINGS_FILE_BYTES) throw too_large(bytes.size());
    }
    if (in.bad()) raise_io("cannot read", path, errno_text(errno));

    if (const auto reason = not_utf8_text_reason(bytes))
        throw IoError(quoted(path) + " is not UTF-8 text: " + *reason + "; save it as UTF-8");
    return bytes;
}

void replace_text_file(const fs::path& given, std::string_view contents, const std::optional<std::string>& previous) {
    // Write through a symbolic link rather than replacing the link itself.
    std::error_code ec;
    fs::path path = given;
    if (fs::is_symlink(fs::symlink_status(given, ec))) {
        const fs::path target = fs::canonical(given, ec);
        if (!ec) path = target;
    }

    const fs::file_status old = fs::status(path, ec);
    const bool exists = !ec && fs::exists(old);
    if (exists && !fs::is_regular_file(old))
        raise_io("cannot write", path, std::string("it is ") + non_regular_file_kind(old.type()));
    if (exists && write_protected(old)) raise_io("cannot write", path, "the file is read-only");

    const fs::path temp = temporary_sibling(path);
    const WriteOutcome written = write_whole(temp, contents);
    if (!written.opened) {
        write_in_place(path, contents, previous);
        return;
    }
    if (written.failure) {
        fs::remove(temp, ec);
        raise_io("cannot write", path, *written.failure);
    }
    // Keep the permissions the user gave the file.
    if (exists) fs::permissions(temp, old.permissions(), ec);
    fs::rename(temp, path, ec);
    if (ec) {
        const std::string reason = ec.message();
        fs::remove(temp, ec);
        raise_io("cannot write", path, reason);
    }
}

}  // namespace torvane::ini
