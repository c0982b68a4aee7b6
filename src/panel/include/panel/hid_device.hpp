// SPDX-License-Identifier: MIT
#pragma once
// The one seam between the bridge and the USB HID layer. The bridge never calls hidapi
// itself; tests put an in-memory panel behind the same interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/errors.hpp"

namespace torvane {

// The panel is there but this user may not open it (on Linux: no udev rule gives the
// logged-in user its hidraw node). An I/O error like any other failed open.
class HidAccessDeniedError : public IoError {
public:
    using IoError::IoError;
};

struct HidDeviceInfo {
    std::string path;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::string product_string;
    std::string serial_number;  // empty when the device has none
    int interface_number = -1;
    std::uint16_t usage_page = 0;
    std::uint16_t usage = 0;
};

// One open panel. Shared by the key reader, the display sender and the LED controller of
// a run, each holding the run's HID lock for exactly one read or write.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // False when the device refuses.
    virtual bool set_nonblocking(bool nonblocking) = 0;
    // Reads one input report into buf (up to buf.size() bytes); 0 when none is pending.
    // Throws IoError when the device is gone, InvalidValueError ("... not open") after close.
    virtual std::size_t read(std::span<std::uint8_t> buf) = 0;
    // Waits up to milliseconds (0: not at all) for one input report and reads it into buf;
    // 0 when none arrived in time. Returns as soon as a report is there. The one call that
    // may run without the HID lock, alongside writes from other threads: a backend keeps
    // its reads and its writes apart (hidapi: a handle of their own each), so a waiting
    // read neither holds up a write nor meets one inside the library. The owner must not
    // close the device while it may run. Errors as read().
    virtual std::size_t read_timeout(std::span<std::uint8_t> buf, int milliseconds) = 0;
    // Writes one output report (first byte: report id); returns the bytes written as the
    // device reports them. Throws IoError on a device error, InvalidValueError after close.
    virtual int write(std::span<const std::uint8_t> report) = 0;
    // Idempotent.
    virtual void close() = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // product_id 0 lists every product of the vendor. Throws IoError when enumeration fails.
    virtual std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id, std::uint16_t product_id) = 0;
    // Throws IoError when the device cannot be opened, HidAccessDeniedError for lack of
    // permission.
    virtual std::shared_ptr<HidDevice> open_path(const std::string& path) = 0;
};

// The system's panels through hidapi: one per process, as hidapi's library-wide state is.
// A session is built with it unless a test hands its own in-memory bus.
HidBackend& hidapi_backend();

}  // namespace torvane
