// SPDX-License-Identifier: MIT
#include "windows_program.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace torvane::e2e {

namespace fs = std::filesystem;

// Lets the end-to-end fixtures run the Windows build under Wine: it reads which build the
// environment names, installs a copy under an image name of its own, asks Wine's taskkill to close
// that image, picks a loopback port and turns Linux paths into Wine paths. An unset or empty
// TORVANE_E2E_WINDOWS_APP means no Windows program; an unset TORVANE_E2E_WINDOWS_HID gives an
// empty path.
std::optional<WindowsApp> windows_app_from_environment() {
    const char* app = std::getenv("TORVANE_E2E_WINDOWS_APP");
    if (!app || !*app) return std::nullopt;
    const char* hid = std::getenv("TORVANE_E2E_WINDOWS_HID");
    return WindowsApp{app, hid ? hid : ""};
}

fs::path install_windows_copy(const WindowsApp& app, const fs::path& folder, const std::string& image) {
    fs::create_directories(folder);
    // Overwriting lets a later install into the same folder replace the files of an earlier one.
    fs::copy(app.folder, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(app.hid, folder / "libhidapi.dll", fs::copy_options::overwrite_existing);
    // fs::rename throws when the copied folder holds no torvane.exe.
    fs::rename(folder / "torvane.exe", folder / image);
    return folder / image;
}

std::function<void()> windows_polite_stop(const std::string& image) {
    return [image] {
        const std::string command = std::string(WINE_EXE) + " taskkill /im " + image + " >/dev/null 2>&1";
        // The exit status is ignored: the stop only asks the program to close.
        [[maybe_unused]] const int ignored = std::system(command.c_str());
    };
}

int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = -1;
    // The zeroed address has port 0, so the kernel picks a free port that getsockname reads back;
    // any failure leaves -1.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

std::string wine_path(const fs::path& path) {
    // For example /tmp/run/a.ini becomes Z:\tmp\run\a.ini.
    std::string name = "Z:" + fs::absolute(path).string();
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

}  // namespace torvane::e2e
