// SPDX-License-Identifier: MIT
#include "core/hid_server.hpp"

#include "core/virtual_panel.hpp"

namespace torvane::vpanel {

// The socket server calls this handler with each connection's descriptor; the wake pipe argument
// goes unused.
HidServer::HidServer(VirtualPanel& panel, std::string socket_path)
    : panel_(panel), server_(std::move(socket_path), [this](int fd, const WakePipe&) { serve(fd); }) {}

HidServer::~HidServer() { stop(); }

bool HidServer::start(std::string& error) { return server_.start(error); }

void HidServer::stop() {
    // A panel that never listened has no clients to release.
    if (!server_.listening()) return;
    // Connections blocked in a panel read wait on the panel, not the socket.
    server_.stop([this] { panel_.shut_down(); });
}

// Answers one request at a time until the peer closes or a receive or send fails. `session` holds
// this connection's panel id (0 for none), and a connection that ends with the device open closes
// it in the panel.
void HidServer::serve(int fd) {
    int session = 0;
    while (auto request = wire::receive_message(fd)) {
        if (!wire::send_message(fd, answer(*request, session))) break;
    }
    if (session) panel_.close(session);
}

// Turns every failure into an error reply carrying text, so a refused request does not end the
// connection.
wire::Message HidServer::answer(const wire::Message& request, int& session) {
    auto error = [](const std::string& text) {
        wire::Writer w;
        w.str(text);
        return wire::Message{wire::Type::error, w.take()};
    };
    wire::Reader in(request.body);
    switch (request.type) {
        case wire::Type::enumerate: {
            std::uint16_t vid = in.u16();
            std::uint16_t pid = in.u16();
            wire::Writer w;
            auto found = panel_.enumerate(vid, pid);
            // The reply is a found flag (0 or 1), followed by the device entry only when one
            // matched.
            w.u8(found ? 1 : 0);
            if (found) {
                wire::put_device(w, wire::DeviceEntry{found->vendor_id, found->product_id, found->release_number,
                                                      found->usage_page, found->usage, found->interface_number,
                                                      found->path, found->product_string, found->manufacturer_string,
                                                      found->serial_number});
            }
            return {wire::Type::device_list, w.take()};
        }
        case wire::Type::open: {
            // Each connection may own at most one open session.
            if (session) return error("this connection already has the device open");
            std::string reason;
            // On failure the panel fills `reason`, which goes back to the client as the error
            // text.
            auto id = panel_.open(in.str(), reason);
            if (!id) return error(reason);
            session = *id;
            return {wire::Type::opened, {}};
        }
        case wire::Type::write: {
            if (!session) return error("device not open");
            // The rest of the request body is the report to write; the reply carries the byte
            // count the panel reports as written.
            IoResult r = panel_.write(session, in.rest());
            if (!r.ok) return error(r.error);
            wire::Writer w;
            w.i32(r.written);
            return {wire::Type::written, w.take()};
        }
        case wire::Type::read: {
            if (!session) return error("device not open");
            // The reply body is the panel's data as read, bounded by the requested maximum length
            // and timeout.
            std::uint32_t max_length = in.u32();
            std::int32_t timeout = in.i32();
            IoResult r = panel_.read(session, max_length, timeout);
            if (!r.ok) return error(r.error);
            return {wire::Type::data, std::move(r.data)};
        }
        default:
            return error("unknown request");
    }
}

}  // namespace torvane::vpanel
