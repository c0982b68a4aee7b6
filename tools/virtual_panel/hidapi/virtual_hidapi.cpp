// SPDX-License-Identifier: MIT
// A hidapi library that reaches the virtual panel process instead of USB. Built as
// libhidapi-hidraw.so.0 in a folder of its own: put that folder first on
// LD_LIBRARY_PATH and the bridge, unchanged, drives the virtual panel through its normal
// HID layer. Every call of the public hidapi API resolves; those the panel does not
// offer fail the way hidapi fails them.
//
// Threads: any thread may call, but as with hidapi only one call at a time may run on one
// device handle: the real library frees and replaces a handle's error text in most calls,
// so two calls that meet on a handle can free the same memory. This library would survive
// such a meeting, so it makes it loud instead: the process stops with the names of both
// calls. A program that reads while it writes opens the device twice, as it must with
// hidapi; each open is a session of its own and receives every key report. The text behind
// hid_error(NULL) is per thread.

#include <hidapi/hidapi.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "wire/unix_socket.hpp"
#include "wire/wire_protocol.hpp"

using namespace torvane::vpanel;

struct hid_device_ {
    int fd = -1;
    bool nonblocking = false;
    std::mutex mutex;
    std::wstring error;
    hid_device_info* info = nullptr;  // hid_get_device_info, freed with the device
    std::atomic<const char*> running_call{nullptr};  // the call on this handle now, if any
};

namespace {

thread_local std::wstring global_error;

std::wstring widen(const std::string& s) {
    std::wstring w;
    // The strings here are ASCII or UTF-8 of the panel; decode UTF-8 properly anyway.
    std::mbstate_t state{};
    const char* src = s.c_str();
    std::size_t n = std::mbsrtowcs(nullptr, &src, 0, &state);
    if (n == static_cast<std::size_t>(-1)) {
        for (unsigned char c : s) w += static_cast<wchar_t>(c);
        return w;
    }
    w.resize(n);
    src = s.c_str();
    state = std::mbstate_t{};
    std::mbsrtowcs(w.data(), &src, n, &state);
    return w;
}

wchar_t* wdup(const std::string& s) {
    std::wstring w = widen(s);
    auto* out = static_cast<wchar_t*>(std::calloc(w.size() + 1, sizeof(wchar_t)));
    if (out) std::wmemcpy(out, w.c_str(), w.size());
    return out;
}

char* sdup(const std::string& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

void set_error(hid_device* dev, const std::string& text) {
    if (dev) dev->error = widen(text);
    else global_error = widen(text);
}

hid_device_info* make_info(const wire::DeviceEntry& d) {
    auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    if (!info) return nullptr;
    info->path = sdup(d.path);
    info->vendor_id = d.vendor_id;
    info->product_id = d.product_id;
    info->serial_number = wdup(d.serial);
    info->release_number = d.release_number;
    info->manufacturer_string = wdup(d.manufacturer);
    info->product_string = wdup(d.product);
    info->usage_page = d.usage_page;
    info->usage = d.usage;
    info->interface_number = d.interface_number;
    info->next = nullptr;
    info->bus_type = HID_API_BUS_USB;
    return info;
}

void free_info(hid_device_info* d) {
    while (d) {
        hid_device_info* next = d->next;
        std::free(d->path);
        std::free(d->serial_number);
        std::free(d->manufacturer_string);
        std::free(d->product_string);
        std::free(d);
        d = next;
    }
}

// One request and its answer; nullopt when the panel process is gone.
std::optional<wire::Message> exchange(int fd, wire::Type type, std::vector<std::uint8_t> body) {
    if (!wire::send_message(fd, wire::Message{type, std::move(body)})) return std::nullopt;
    return wire::receive_message(fd);
}

std::string error_text(const wire::Message& m) {
    wire::Reader r(m.body);
    std::string text = r.str();
    return text.empty() ? "virtual panel refused the request" : text;
}

const char* const GONE = "device disconnected (the virtual panel process is not answering)";

// $TORVANE_VIRTUAL_PANEL may name several panels' sockets, separated by ':' as in PATH:
// a cockpit of several panels on one computer.
std::vector<std::string> panel_sockets() {
    std::vector<std::string> sockets;
    const std::string all = default_socket_path();
    for (std::size_t from = 0; from <= all.size();) {
        std::size_t colon = all.find(':', from);
        if (colon == std::string::npos) colon = all.size();
        if (colon > from) sockets.push_back(all.substr(from, colon - from));
        from = colon + 1;
    }
    return sockets;
}

std::vector<wire::DeviceEntry> list_devices_at(const std::string& socket, unsigned short vendor_id,
                                               unsigned short product_id) {
    std::vector<wire::DeviceEntry> devices;
    int fd = connect_unix(socket);
    if (fd < 0) return devices;  // no panel running: nothing plugged in
    wire::Writer w;
    w.u16(vendor_id).u16(product_id);
    auto answer = exchange(fd, wire::Type::enumerate, w.take());
    close_fd(fd);
    if (!answer || answer->type != wire::Type::device_list) return devices;
    wire::Reader r(answer->body);
    int count = r.u8();
    for (int i = 0; i < count && r.ok(); ++i) devices.push_back(wire::get_device(r));
    if (!r.ok()) devices.clear();
    return devices;
}

std::vector<wire::DeviceEntry> list_devices(unsigned short vendor_id, unsigned short product_id) {
    std::vector<wire::DeviceEntry> devices;
    for (const std::string& socket : panel_sockets())
        for (wire::DeviceEntry& d : list_devices_at(socket, vendor_id, product_id)) devices.push_back(std::move(d));
    return devices;
}

// The socket of the panel that lists `path`; the first one when none does (its panel then
// refuses the path as a real bus would).
std::string socket_of(const char* path) {
    const std::vector<std::string> sockets = panel_sockets();
    if (sockets.size() <= 1) return default_socket_path();
    for (const std::string& socket : sockets)
        for (const wire::DeviceEntry& d : list_devices_at(socket, 0, 0))
            if (d.path == path) return socket;
    return sockets.front();
}

// One read request on fd; the result as hid_read gives it, with the error text in `error`.
int read_on(int fd, unsigned char* data, size_t length, int milliseconds, std::string& error) {
    wire::Writer w;
    w.u32(static_cast<std::uint32_t>(length)).i32(milliseconds);
    auto answer = exchange(fd, wire::Type::read, w.take());
    if (!answer) {
        error = GONE;
        return -1;
    }
    if (answer->type != wire::Type::data) {
        error = error_text(*answer);
        return -1;
    }
    std::size_t n = std::min(length, answer->body.size());
    if (n) std::memcpy(data, answer->body.data(), n);
    return static_cast<int>(n);
}

int do_read(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
    if (!data) return -1;
    std::lock_guard lock(dev->mutex);
    if (dev->fd < 0) {
        set_error(dev, GONE);
        return -1;
    }
    // The panel answers when a report arrives or the time is up.
    std::string error;
    const int n = read_on(dev->fd, data, length, milliseconds, error);
    if (n < 0) set_error(dev, error);
    else dev->error.clear();
    return n;
}

int do_write(hid_device* dev, const unsigned char* data, size_t length) {
    if (!data) return -1;
    std::lock_guard lock(dev->mutex);
    if (dev->fd < 0) {
        set_error(dev, GONE);
        return -1;
    }
    wire::Writer w;
    w.bytes(data, length);
    auto answer = exchange(dev->fd, wire::Type::write, w.take());
    if (!answer) {
        set_error(dev, GONE);
        return -1;
    }
    if (answer->type != wire::Type::written) {
        set_error(dev, error_text(*answer));
        return -1;
    }
    wire::Reader r(answer->body);
    dev->error.clear();
    return r.i32();
}

[[noreturn]] void two_calls_at_once(const char* call, const char* running) {
    std::fprintf(stderr,
                 "virtual hidapi: %s called on a device while %s runs on it; hidapi allows one call at a "
                 "time on one device handle\n",
                 call, running);
    std::fflush(stderr);
    std::abort();
}

// Marks `call` as the one call running on dev for its scope; stops the process when
// another call already runs there.
class OneCallAtATime {
public:
    OneCallAtATime(hid_device* dev, const char* call) : dev_(dev) {
        if (!dev_) return;
        const char* running = nullptr;
        if (!dev_->running_call.compare_exchange_strong(running, call)) two_calls_at_once(call, running);
    }
    ~OneCallAtATime() {
        if (dev_) dev_->running_call.store(nullptr);
    }
    OneCallAtATime(const OneCallAtATime&) = delete;
    OneCallAtATime& operator=(const OneCallAtATime&) = delete;

private:
    hid_device* dev_;
};

int not_supported(hid_device* dev, const char* what) {
    set_error(dev, std::string(what) + " is not supported by the virtual panel");
    return -1;
}

const hid_api_version VERSION = {HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};

}  // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) { return 0; }

int HID_API_EXPORT HID_API_CALL hid_exit(void) { return 0; }

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    for (const wire::DeviceEntry& d : list_devices(vendor_id, product_id)) {
        *tail = make_info(d);
        if (!*tail) break;
        tail = &(*tail)->next;
    }
    if (!head) set_error(nullptr, "No HID devices found in the system.");
    else global_error.clear();
    return head;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) { free_info(devs); }

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
    if (!path) {
        set_error(nullptr, "no path given");
        return nullptr;
    }
    const std::string socket = socket_of(path);
    int fd = connect_unix(socket);
    if (fd < 0) {
        set_error(nullptr, std::string("cannot reach the virtual panel: ") + std::strerror(errno));
        return nullptr;
    }
    wire::Writer w;
    w.str(path);
    auto answer = exchange(fd, wire::Type::open, w.take());
    if (!answer || answer->type != wire::Type::opened) {
        set_error(nullptr, answer ? error_text(*answer) : GONE);
        close_fd(fd);
        return nullptr;
    }
    auto* dev = new hid_device_;
    dev->fd = fd;
    for (const wire::DeviceEntry& d : list_devices_at(socket, 0, 0)) {
        if (d.path == path) {
            dev->info = make_info(d);
            break;
        }
    }
    global_error.clear();
    return dev;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number) {
    for (const wire::DeviceEntry& d : list_devices(vendor_id, product_id)) {
        if (serial_number && widen(d.serial) != serial_number) continue;
        return hid_open_path(d.path.c_str());
    }
    set_error(nullptr, "Device with requested VID/PID/(SerialNumber) not found");
    return nullptr;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    if (!dev) return -1;
    OneCallAtATime one(dev, "hid_write");
    return do_write(dev, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
    if (!dev) return -1;
    OneCallAtATime one(dev, "hid_read_timeout");
    return do_read(dev, data, length, milliseconds);
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) {
    if (!dev) return -1;
    OneCallAtATime one(dev, "hid_read");
    return do_read(dev, data, length, dev->nonblocking ? 0 : -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock) {
    if (!dev) return -1;
    OneCallAtATime one(dev, "hid_set_nonblocking");
    std::lock_guard lock(dev->mutex);
    dev->nonblocking = nonblock != 0;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device* dev, const unsigned char*, size_t) {
    OneCallAtATime one(dev, "hid_send_feature_report");
    return not_supported(dev, "hid_send_feature_report");
}

int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device* dev, unsigned char*, size_t) {
    OneCallAtATime one(dev, "hid_get_feature_report");
    return not_supported(dev, "hid_get_feature_report");
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device* dev, unsigned char*, size_t) {
    OneCallAtATime one(dev, "hid_get_input_report");
    return not_supported(dev, "hid_get_input_report");
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (!dev) return;
    // Freeing a handle while a call runs on it is the worst case of two calls at once.
    const char* running = nullptr;
    if (!dev->running_call.compare_exchange_strong(running, "hid_close")) two_calls_at_once("hid_close", running);
    close_fd(dev->fd);
    free_info(dev->info);
    delete dev;
}

namespace {
int copy_string(hid_device* dev, const wchar_t* value, wchar_t* string, size_t maxlen) {
    if (!dev || !string || maxlen == 0) return -1;
    if (!value) return not_supported(dev, "this string");
    std::wcsncpy(string, value, maxlen);
    string[maxlen - 1] = L'\0';
    return 0;
}
}  // namespace

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    OneCallAtATime one(dev, "hid_get_manufacturer_string");
    return copy_string(dev, dev && dev->info ? dev->info->manufacturer_string : nullptr, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    OneCallAtATime one(dev, "hid_get_product_string");
    return copy_string(dev, dev && dev->info ? dev->info->product_string : nullptr, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    OneCallAtATime one(dev, "hid_get_serial_number_string");
    return copy_string(dev, dev && dev->info ? dev->info->serial_number : nullptr, string, maxlen);
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev) {
    if (!dev) return nullptr;
    OneCallAtATime one(dev, "hid_get_device_info");
    if (!dev->info) not_supported(dev, "hid_get_device_info");
    return dev->info;
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device* dev, int, wchar_t*, size_t) {
    OneCallAtATime one(dev, "hid_get_indexed_string");
    return not_supported(dev, "hid_get_indexed_string");
}

namespace {
const wchar_t* error_of(hid_device* dev) {
    const std::wstring& text = dev ? dev->error : global_error;
    return text.empty() ? L"Success" : text.c_str();
}
}  // namespace

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev) {
    OneCallAtATime one(dev, "hid_error");
    return error_of(dev);
}

// Calls of later hidapi versions, so a bridge built against one still resolves here.
#if HID_API_VERSION < HID_API_MAKE_VERSION(0, 14, 0)
int HID_API_EXPORT_CALL hid_get_report_descriptor(hid_device* dev, unsigned char* buf, size_t buf_size);
#endif
#if HID_API_VERSION < HID_API_MAKE_VERSION(0, 15, 0)
int HID_API_EXPORT_CALL hid_send_output_report(hid_device* dev, const unsigned char* data, size_t length);
HID_API_EXPORT const wchar_t* HID_API_CALL hid_read_error(hid_device* dev);
#endif

int HID_API_EXPORT_CALL hid_get_report_descriptor(hid_device* dev, unsigned char*, size_t) {
    OneCallAtATime one(dev, "hid_get_report_descriptor");
    return not_supported(dev, "hid_get_report_descriptor");
}

int HID_API_EXPORT_CALL hid_send_output_report(hid_device* dev, const unsigned char* data, size_t length) {
    if (!dev) return -1;
    OneCallAtATime one(dev, "hid_send_output_report");
    return do_write(dev, data, length);
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_read_error(hid_device* dev) {
    OneCallAtATime one(dev, "hid_read_error");
    return error_of(dev);
}

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void) { return &VERSION; }

HID_API_EXPORT const char* HID_API_CALL hid_version_str(void) { return HID_API_VERSION_STR; }

}  // extern "C"
