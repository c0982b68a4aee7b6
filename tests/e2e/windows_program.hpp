// SPDX-License-Identifier: MIT
#pragma once
// The Windows program in place of the Linux one: with TORVANE_E2E_WINDOWS_APP naming a
// folder with torvane.exe and its DLLs, and TORVANE_E2E_WINDOWS_HID the hidapi stand-in
// built for Windows, the end-to-end fixtures run that torvane.exe under Wine. It reaches the
// virtual panels over loopback TCP, since Windows programs cannot open Unix sockets by path.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace torvane::e2e {

struct WindowsApp {
    std::filesystem::path folder;  // torvane.exe and the DLLs it loads
    std::filesystem::path hid;     // the hidapi stand-in DLL
};

// The Windows program the environment names, if any.
std::optional<WindowsApp> windows_app_from_environment();

// Copies the program into `folder` under the image name `image` (e.g. "torvane-ab12.exe"),
// with the hidapi stand-in in place of the real hidapi; returns the program's path. Each copy
// has an image name of its own: the polite stop asks Wine to close that image's windows, and
// other programs may run beside it.
std::filesystem::path install_windows_copy(const WindowsApp& app, const std::filesystem::path& folder,
                                           const std::string& image);

// What asks a Windows program of that image name to close, as Windows would.
std::function<void()> windows_polite_stop(const std::string& image);

// A TCP port on 127.0.0.1 that was free a moment ago, for a panel a Windows program reaches.
int free_loopback_port();
// The name Wine gives a Linux path (its Z: drive is the root).
std::string wine_path(const std::filesystem::path& path);

}  // namespace torvane::e2e
