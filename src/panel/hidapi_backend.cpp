// The real HID layer: hidapi behind the HidBackend seam.
#include <hidapi.h>  // hidapi installs it in an include/hidapi folder of its own

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "core/errors.hpp"
#include "panel/hid_device.hpp"
#include "panel/panel_access.hpp"
#include "wide_text.hpp"

namespace torvane {

namespace {

void ensure_hid_init() {
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] { result = hid_init(); });
    if (result != 0) throw IoError("hid_init failed: " + wide_to_utf8(hid_error(nullptr)));
}

std::string error_text(hid_device* handle, std::string_view fallback) {
    std::string text = wide_to_utf8(hid_error(handle));
    return text.empty() ? std::string(fallback) : text;
}

// One open hidapi handle. Called from the bridge thread and the simulator link's and
// window's threads, each under the run's HID lock; m_ guards handle_ so that close() is
// safe against a read or write even without that lock. read_timeout alone runs outside
// m_ (hidapi allows that one call to overlap the others), so a write never waits for a
// blocked read; close() waits for such a read to return before it frees the handle.
class HidapiDevice : public HidDevice {
public:
    explicit HidapiDevice(hid_device* handle) : handle_(handle) {}
    ~HidapiDevice() override { close(); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    bool set_nonblocking(bool nonblocking) override {
        std::lock_guard lk(m_);
        if (handle_ == nullptr) return false;
        return hid_set_nonblocking(handle_, nonblocking ? 1 : 0) == 0;
    }

    std::size_t read(std::span<std::uint8_t> buf) override {
        std::lock_guard lk(m_);
        if (handle_ == nullptr) throw InvalidValueError("HID device not open");
        const int n = hid_read(handle_, buf.data(), buf.size());
        if (n < 0) throw IoError("HID read failed: " + error_text(handle_, "device error"));
        return static_cast<std::size_t>(n);
    }

    std::size_t read_timeout(std::span<std::uint8_t> buf, int milliseconds) override {
        hid_device* handle = nullptr;
        {
            std::lock_guard lk(m_);
            if (handle_ == nullptr) throw InvalidValueError("HID device not open");
            handle = handle_;
            ++readers_;
        }
        const int n = hid_read_timeout(handle, buf.data(), buf.size(), milliseconds);
        std::lock_guard lk(m_);
        if (--readers_ == 0) no_readers_.notify_all();
        if (n < 0) throw IoError("HID read failed: " + error_text(handle, "device error"));
        return static_cast<std::size_t>(n);
    }

    int write(std::span<const std::uint8_t> report) override {
        std::lock_guard lk(m_);
        if (handle_ == nullptr) throw InvalidValueError("HID device not open");
        const int n = hid_write(handle_, report.data(), report.size());
        if (n < 0) throw IoError("HID write failed: " + error_text(handle_, "device error"));
        return n;
    }

    void close() override {
        std::unique_lock lk(m_);
        if (handle_ == nullptr) return;
        no_readers_.wait(lk, [this] { return readers_ == 0; });
        if (handle_ == nullptr) return;
        hid_close(handle_);
        handle_ = nullptr;
    }

private:
    std::mutex m_;
    std::condition_variable no_readers_;
    hid_device* handle_;  // nullptr once closed; guarded by m_
    int readers_ = 0;     // read_timeout calls running outside m_; guarded by m_
};

class HidapiBackend : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id, std::uint16_t product_id) override {
        ensure_hid_init();
        std::vector<HidDeviceInfo> out;
        // hidapi answers "none found" and most failures alike, with an empty list.
        hid_device_info* list = hid_enumerate(vendor_id, product_id);
        for (const hid_device_info* d = list; d != nullptr; d = d->next) {
            HidDeviceInfo info;
            info.path = d->path ? d->path : "";
            info.vendor_id = d->vendor_id;
            info.product_id = d->product_id;
            info.product_string = wide_to_utf8(d->product_string);
            info.serial_number = wide_to_utf8(d->serial_number);
            info.interface_number = d->interface_number;
            info.usage_page = d->usage_page;
            info.usage = d->usage;
            out.push_back(std::move(info));
        }
        hid_free_enumeration(list);
        return out;
    }

    std::shared_ptr<HidDevice> open_path(const std::string& path) override {
        try {
            ensure_hid_init();
        } catch (const IoError& e) {
            throw IoError("cannot open HID device " + path + ": " + e.what());
        }
        errno = 0;
        hid_device* handle = hid_open_path(path.c_str());
        if (handle == nullptr) {
            const int open_errno = errno;
            const std::string text = error_text(nullptr, "open failed");
            if (open_denied_for_permission(open_errno, text))
                throw HidAccessDeniedError("no permission to open HID device " + path + ": " + text);
            throw IoError("cannot open HID device " + path + ": " + text);
        }
        return std::make_shared<HidapiDevice>(handle);
    }
};

HidapiBackend& hidapi_backend() {
    static HidapiBackend backend;
    return backend;
}

std::atomic<HidBackend*> installed_backend{nullptr};

}  // namespace

HidBackend& hid_backend() {
    HidBackend* backend = installed_backend.load();
    return backend != nullptr ? *backend : hidapi_backend();
}

void set_hid_backend(HidBackend* backend) { installed_backend.store(backend); }

}  // namespace torvane
