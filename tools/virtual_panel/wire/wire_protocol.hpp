// SPDX-License-Identifier: MIT
#pragma once
// Messages between the hidapi stand-in library (in the bridge's process) and the virtual
// panel process, over a Unix stream socket. Each message: u32 LE length of what follows,
// a type byte, the body. Every request gets exactly one answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::vpanel::wire {

enum class Type : std::uint8_t {
    enumerate = 'E',    // u16 vendor, u16 product -> device_list
    device_list = 'L',  // u8 count, then devices (see put_device)
    open = 'O',         // string path -> opened | error; one session per connection
    opened = 'K',
    write = 'W',        // report bytes -> written | error
    written = 'N',      // i32 count
    read = 'R',         // u32 max length, i32 timeout ms -> data | error
    data = 'D',         // report bytes, empty when none pending
    error = 'X',        // string text
};

struct Message {
    Type type = Type::error;
    std::vector<std::uint8_t> body;
};

// The largest message either side accepts; reports are 64 bytes.
inline constexpr std::uint32_t MAX_MESSAGE = 64 * 1024;

class Writer {
public:
    Writer& u8(std::uint8_t v);
    Writer& u16(std::uint16_t v);
    Writer& u32(std::uint32_t v);
    Writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Writer& str(std::string_view s);
    Writer& bytes(const std::uint8_t* p, std::size_t n);
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

// Reads fields; after a read past the end every further read gives 0 and ok() is false.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& in) : in_(in) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::string str();
    std::vector<std::uint8_t> rest();
    bool ok() const { return ok_; }

private:
    bool need(std::size_t n);
    const std::vector<std::uint8_t>& in_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

struct DeviceEntry {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::uint16_t release_number = 0;
    std::uint16_t usage_page = 0;
    std::uint16_t usage = 0;
    std::int32_t interface_number = 0;
    std::string path;
    std::string product;
    std::string manufacturer;
    std::string serial;
};
void put_device(Writer& w, const DeviceEntry& d);
DeviceEntry get_device(Reader& r);

// Blocking I/O on a connected socket; false / nullopt when the peer is gone.
bool send_message(int fd, const Message& m);
std::optional<Message> receive_message(int fd);

}  // namespace torvane::vpanel::wire
