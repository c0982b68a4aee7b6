// SPDX-License-Identifier: MIT
// The real HID layer: hidapi behind the HidBackend seam.
#include <hidapi.h>  // hidapi installs it in an include/hidapi folder of its own

#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/errors.hpp"
#include "core/thread_annotations.hpp"
#include "panel/hid_device.hpp"
#include "hid_shared_open.hpp"
#include "panel/panel_access.hpp"
#include "wide_text.hpp"

namespace torvane {

namespace {

// hidapi keeps the text behind hid_error(NULL) in one string that hid_init, hid_enumerate
// and hid_open_path free and replace. Two of those calls at once (two scans, which
// the supervisor and the settings panel may run together, or a scan beside a run opening
// the panel) could free it twice, so they run one at a time under this lock, and the text
// is read before it is released. No call on an open handle takes it.
Mutex global_calls;

void ensure_hid_init() REQUIRES(global_calls) {
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] {
        result = hid_init();
        if (result == 0) allow_shared_hid_open();
    });
    if (result != 0) throw IoError("hid_init failed: " + wide_to_utf8(hid_error(nullptr)));
}

std::string error_text(hid_device* handle, std::string_view fallback) {
    std::string text = wide_to_utf8(hid_error(handle));
    return text.empty() ? std::string(fallback) : text;
}

// One open panel as two hidapi handles on the same device. hidapi lets no two calls run
// at once on one handle (a read and a write each replace the handle's error text, so two
// threads could free the same string), yet the key read waits for a report while other
// threads write. So the reads have a handle of their own: the system hands every input
// report to each open handle, and the writing handle's unread copies are dropped by the
// system once its small queue is full.
// Threads: read, read_timeout and set_nonblocking come from the key reader (the bridge
// thread); write from any thread, under the run's HID lock; close from the run's owner.
// read_m_ guards reader_ and write_m_ guards writer_, each held across the one call on its
// handle, so close() waits for a running read or write instead of freeing its handle
// under it. Neither lock is taken while the other is held.
class HidapiDevice : public HidDevice {
public:
    HidapiDevice(hid_device* writer, hid_device* reader) : writer_(writer), reader_(reader) {}
    ~HidapiDevice() override { close(); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    bool set_nonblocking(bool nonblocking) override EXCLUDES(read_m_) {
        MutexLock lk(read_m_);
        if (reader_ == nullptr) return false;
        return hid_set_nonblocking(reader_, nonblocking ? 1 : 0) == 0;
    }

    std::size_t read(std::span<std::uint8_t> buf) override EXCLUDES(read_m_) {
        MutexLock lk(read_m_);
        if (reader_ == nullptr) throw InvalidValueError("HID device not open");
        return read_result(hid_read(reader_, buf.data(), buf.size()));
    }

    std::size_t read_timeout(std::span<std::uint8_t> buf, int milliseconds) override EXCLUDES(read_m_) {
        MutexLock lk(read_m_);
        if (reader_ == nullptr) throw InvalidValueError("HID device not open");
        return read_result(hid_read_timeout(reader_, buf.data(), buf.size(), milliseconds));
    }

    int write(std::span<const std::uint8_t> report) override EXCLUDES(write_m_) {
        MutexLock lk(write_m_);
        if (writer_ == nullptr) throw InvalidValueError("HID device not open");
        const int n = hid_write(writer_, report.data(), report.size());
        if (n < 0) throw IoError("HID write failed: " + error_text(writer_, "device error"));
        return n;
    }

    void close() override EXCLUDES(read_m_, write_m_) {
        {
            MutexLock lk(read_m_);
            if (reader_ != nullptr) hid_close(reader_);
            reader_ = nullptr;
        }
        MutexLock lk(write_m_);
        if (writer_ != nullptr) hid_close(writer_);
        writer_ = nullptr;
    }

private:
    std::size_t read_result(int n) REQUIRES(read_m_) {
        if (n < 0) throw IoError("HID read failed: " + error_text(reader_, "device error"));
        return static_cast<std::size_t>(n);
    }

    Mutex write_m_;
    Mutex read_m_;
    hid_device* writer_ GUARDED_BY(write_m_);  // writes; nullptr once closed
    hid_device* reader_ GUARDED_BY(read_m_);   // reads; nullptr once closed
};

// Opens one handle of path; throws as HidBackend::open_path says.
hid_device* open_handle(const std::string& path) EXCLUDES(global_calls) {
    MutexLock lk(global_calls);
    try {
        ensure_hid_init();
    } catch (const IoError& e) {
        throw IoError("cannot open HID device " + path + ": " + e.what());
    }
    errno = 0;
    hid_device* handle = hid_open_path(path.c_str());
    if (handle != nullptr) return handle;
    const int open_errno = errno;
    const std::string text = error_text(nullptr, "open failed");
    if (open_denied_for_permission(open_errno, text))
        throw HidAccessDeniedError("no permission to open HID device " + path + ": " + text);
    throw IoError("cannot open HID device " + path + ": " + text);
}

class HidapiBackend : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id, std::uint16_t product_id) override
        EXCLUDES(global_calls) {
        MutexLock lk(global_calls);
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
        hid_device* writer = open_handle(path);
        hid_device* reader = nullptr;
        try {
            reader = open_handle(path);
        } catch (...) {
            hid_close(writer);
            throw;
        }
        return std::make_shared<HidapiDevice>(writer, reader);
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
