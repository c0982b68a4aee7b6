#include "core/hid_server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include "core/virtual_panel.hpp"

namespace torvane::vpanel {

HidServer::HidServer(VirtualPanel& panel, std::string socket_path) : panel_(panel), path_(std::move(socket_path)) {}

HidServer::~HidServer() { stop(); }

bool HidServer::start(std::string& error) {
    listen_fd_ = listen_unix(path_, error);
    if (listen_fd_ < 0) return false;
    accept_thread_ = std::thread([this] { accept_loop(); });
    return true;
}

void HidServer::stop() {
    if (listen_fd_ < 0) return;
    wake_.wake();
    accept_thread_.join();
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& c : connections_) shutdown_fd(c->fd);
        connections.swap(connections_);
    }
    panel_.shut_down();
    for (auto& c : connections) {
        c->thread.join();
        close_fd(c->fd);
    }
    close_fd(listen_fd_);
    listen_fd_ = -1;
    ::unlink(path_.c_str());
}

void HidServer::reap_finished() {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            close_fd((*it)->fd);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void HidServer::accept_loop() {
    while (wait_readable(listen_fd_, wake_.read_fd)) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        reap_finished();
        std::lock_guard lock(mutex_);
        if (stopping_) {
            close_fd(fd);
            return;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        Connection& ref = *c;
        connections_.push_back(std::move(c));
        ref.thread = std::thread([this, &ref] { serve(ref); });
    }
}

void HidServer::serve(Connection& c) {
    int session = 0;
    while (auto request = wire::receive_message(c.fd)) {
        if (!wire::send_message(c.fd, answer(*request, session))) break;
    }
    if (session) panel_.close(session);
    c.done = true;
}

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
            if (session) return error("this connection already has the device open");
            std::string reason;
            auto id = panel_.open(in.str(), reason);
            if (!id) return error(reason);
            session = *id;
            return {wire::Type::opened, {}};
        }
        case wire::Type::write: {
            if (!session) return error("device not open");
            IoResult r = panel_.write(session, in.rest());
            if (!r.ok) return error(r.error);
            wire::Writer w;
            w.i32(r.written);
            return {wire::Type::written, w.take()};
        }
        case wire::Type::read: {
            if (!session) return error("device not open");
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
