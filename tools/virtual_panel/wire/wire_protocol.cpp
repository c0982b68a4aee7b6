// SPDX-License-Identifier: MIT
#include "wire/wire_protocol.hpp"

#include "wire/unix_socket.hpp"

namespace torvane::vpanel::wire {

// Encodes and decodes message bodies in little-endian order. Writer appends fields to its own byte
// vector, while Reader walks a vector it only references, keeping a cursor and latching failure
// once any field would run past the end. put_device and get_device handle the DeviceEntry fields
// in the same order, so changing one means changing the other. send_message frames the type byte
// and body behind a four-byte length, and receive_message reads that frame back and rejects a
// length of zero or one above MAX_MESSAGE.
Writer& Writer::u8(std::uint8_t v) {
    out_.push_back(v);
    return *this;
}
Writer& Writer::u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}
Writer& Writer::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}
// A string is its u32 byte count followed by the raw bytes, with no terminator; "abc" becomes 03
// 00 00 00 61 62 63.
Writer& Writer::str(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
    return *this;
}
Writer& Writer::bytes(const std::uint8_t* p, std::size_t n) {
    out_.insert(out_.end(), p, p + n);
    return *this;
}

bool Reader::need(std::size_t n) {
    // pos_ never exceeds in_.size(), so the subtraction cannot wrap; ok_ is tested first so a
    // reader that failed once keeps failing.
    if (!ok_ || in_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}
std::uint8_t Reader::u8() { return need(1) ? in_[pos_++] : 0; }
std::uint16_t Reader::u16() {
    if (!need(2)) return 0;
    // The low byte comes first: bytes 0x34 0x12 give 0x1234.
    std::uint16_t v = static_cast<std::uint16_t>(in_[pos_] | in_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}
std::uint32_t Reader::u32() {
    if (!need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    pos_ += 4;
    return v;
}
std::string Reader::str() {
    std::uint32_t n = u32();
    // An oversized length fails here, with only the four length bytes consumed.
    if (!need(n)) return {};
    std::string s(in_.begin() + static_cast<std::ptrdiff_t>(pos_), in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return s;
}
// Ignores ok_ and returns whatever follows the cursor, empty when at the end.
std::vector<std::uint8_t> Reader::rest() {
    std::vector<std::uint8_t> r(in_.begin() + static_cast<std::ptrdiff_t>(pos_), in_.end());
    pos_ = in_.size();
    return r;
}

void put_device(Writer& w, const DeviceEntry& d) {
    w.u16(d.vendor_id).u16(d.product_id).u16(d.release_number).u16(d.usage_page).u16(d.usage).i32(d.interface_number);
    w.str(d.path).str(d.product).str(d.manufacturer).str(d.serial);
}

DeviceEntry get_device(Reader& r) {
    DeviceEntry d;
    d.vendor_id = r.u16();
    d.product_id = r.u16();
    d.release_number = r.u16();
    d.usage_page = r.u16();
    d.usage = r.u16();
    d.interface_number = r.i32();
    d.path = r.str();
    d.product = r.str();
    d.manufacturer = r.str();
    d.serial = r.str();
    return d;
}

bool send_message(int fd, const Message& m) {
    std::vector<std::uint8_t> out;
    // The length counts the type byte, so an empty body is sent as 01 00 00 00 followed by the
    // type.
    std::uint32_t length = static_cast<std::uint32_t>(m.body.size() + 1);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    out.push_back(static_cast<std::uint8_t>(m.type));
    out.insert(out.end(), m.body.begin(), m.body.end());
    return send_all(fd, out.data(), out.size());
}

std::optional<Message> receive_message(int fd) {
    std::uint8_t head[4];
    if (!receive_all(fd, head, 4)) return std::nullopt;
    std::uint32_t length = static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
                           static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
    // Checked before allocating, so a corrupt header cannot demand a huge buffer; a length of at
    // least 1 guarantees that buf[0] exists.
    if (length < 1 || length > MAX_MESSAGE) return std::nullopt;
    std::vector<std::uint8_t> buf(length);
    if (!receive_all(fd, buf.data(), length)) return std::nullopt;
    Message m;
    // The byte is cast without checking that it names a known Type.
    m.type = static_cast<Type>(buf[0]);
    m.body.assign(buf.begin() + 1, buf.end());
    return m;
}

}  // namespace torvane::vpanel::wire
