// SPDX-License-Identifier: MIT
// The per-user Run key: HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run,
// one value per settings file holding the command line.

#include <windows.h>

#include <string>

#include "app/autostart/autostart.hpp"
#include "core/errors.hpp"

namespace torvane {

namespace {

// The path is relative to HKEY_CURRENT_USER at every use below, so each entry belongs to the
// current user only.
constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    // The first call, with no buffer, returns the needed length in wide characters; the second
    // fills a string of exactly that length. An empty text returns before either call.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// Registry functions return their Win32 error code directly, and system_category turns that code
// into the system's message text.
std::string error_text(LONG code) { return std::system_category().message(static_cast<int>(code)); }

// One argument as CommandLineToArgvW reads it back: quoted, with the backslashes before a
// quote doubled and the quote escaped.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are doubled only when a quote follows, plus one to escape that quote: a\"b
        // becomes "a\\\"b". Elsewhere they stay as written.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

class RunKeyAutoStart : public AutoStart {
public:
    // The settings-file key makes the value name distinct for each settings file, so each file has
    // its own Run entry.
    explicit RunKeyAutoStart(AutoStartCommand command)
        : command_(std::move(command)), value_name_(L"Torvane Bridge " + widen(settings_file_key(command_.settings_file))) {}

    bool enabled() const override {
        DWORD type = 0;
        // Only a REG_SZ value is accepted, and with no data buffer the call only checks that the
        // value exists.
        const LONG rc = RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, value_name_.c_str(), RRF_RT_REG_SZ, &type, nullptr,
                                     nullptr);
        if (rc == ERROR_SUCCESS) return true;
        // A missing value means autostart is off. Any other failure, including a value of another
        // type, throws.
        if (rc == ERROR_FILE_NOT_FOUND) return false;
        throw IoError("cannot read the Run key: " + error_text(rc));
    }

    void set_enabled(bool on) override {
        HKEY key = nullptr;
        // This creates the Run key when it is absent. KEY_SET_VALUE is enough both to write the
        // value and to delete it.
        LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) throw IoError("cannot open the Run key: " + error_text(rc));
        if (on) {
            // The line is the quoted program path followed by each quoted argument, separated by
            // spaces.
            std::wstring line = quoted(command_.program.wstring());
            for (const std::string& argument : command_.arguments()) line += L" " + quoted(widen(argument));
            // The byte count includes the terminating null that REG_SZ stores.
            rc = RegSetValueExW(key, value_name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()),
                                static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t)));
        } else {
            rc = RegDeleteValueW(key, value_name_.c_str());
            // Removing a value that is already absent counts as success, so turning autostart off
            // twice does not throw.
            if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        }
        // The key is closed before any throw, so no error path leaves it open.
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) throw IoError("cannot write the Run key: " + error_text(rc));
    }

    std::string where() const override {
        std::string name;
        for (wchar_t c : value_name_) name += static_cast<char>(c);  // ASCII by construction
        return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run, value \"" + name + "\"";
    }

private:
    AutoStartCommand command_;
    std::wstring value_name_;
};

}  // namespace

std::unique_ptr<AutoStart> make_autostart(AutoStartCommand command) {
    return std::make_unique<RunKeyAutoStart>(std::move(command));
}

}  // namespace torvane
