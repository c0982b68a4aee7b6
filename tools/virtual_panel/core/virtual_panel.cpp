// SPDX-License-Identifier: MIT
#include "core/virtual_panel.hpp"

#include <algorithm>
#include <chrono>

namespace torvane::vpanel {

namespace {
// Example: the default 0xBB37 gives "WINCTRL PFP7 CPT (virtual)".
std::string product_string_for(std::uint16_t pid) { return "WINCTRL " + product_label(pid) + " (virtual)"; }
}  // namespace

VirtualPanel::VirtualPanel(std::uint16_t product_id) : decoder_(dest_for_product(product_id)) {
    identity_.product_id = product_id;
    identity_.product_string = product_string_for(product_id);
}

std::optional<UsbIdentity> VirtualPanel::enumerate(std::uint16_t vendor_id, std::uint16_t product_id) const {
    std::lock_guard lock(mutex_);
    if (!plugged_) return std::nullopt;
    // A zero id acts as a wildcard, as hid_enumerate's zero does.
    if (vendor_id != 0 && vendor_id != identity_.vendor_id) return std::nullopt;
    if (product_id != 0 && product_id != identity_.product_id) return std::nullopt;
    return identity_;
}

std::optional<int> VirtualPanel::open(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!plugged_) {
        error = "no such device (the virtual panel is unplugged)";
        return std::nullopt;
    }
    if (path != identity_.path) {
        error = "no such device: " + path;
        return std::nullopt;
    }
    // Computed before the new session is added. Only alive sessions count, so sessions killed by
    // unplug and never closed do not stop the checkers from restarting.
    const bool first = std::none_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return s.second.alive; });
    int id = next_session_++;
    sessions_[id] = Session{};
    if (first) decoder_.begin_session();
    return id;
}

void VirtualPanel::close(int session) {
    std::lock_guard lock(mutex_);
    // Erased rather than marked dead. The notify wakes a read blocked on this id, and that read
    // then finds it missing and fails.
    sessions_.erase(session);
    reports_ready_.notify_all();
}

IoResult VirtualPanel::write(int session, const std::vector<std::uint8_t>& report) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(session);
    // A session ended by unplug stays dead even after plug, so every call on it fails until it is
    // closed and reopened.
    if (it == sessions_.end() || !it->second.alive) return IoResult{false, {}, -1, UNPLUGGED_ERROR};
    decoder_.accept(report);
    return IoResult{true, {}, static_cast<int>(report.size()), {}};
}

IoResult VirtualPanel::read(int session, std::size_t max_length, int timeout_ms) {
    std::unique_lock lock(mutex_);
    auto ready = [&] {
        auto it = sessions_.find(session);
        return shutting_down_ || it == sessions_.end() || !it->second.alive || !it->second.queue.empty();
    };
    // A timeout of 0 skips the wait and only looks at the queue.
    if (timeout_ms < 0) {
        reports_ready_.wait(lock, ready);
    } else if (timeout_ms > 0) {
        reports_ready_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
    }
    auto it = sessions_.find(session);
    if (it == sessions_.end() || !it->second.alive) return IoResult{false, {}, -1, UNPLUGGED_ERROR};
    // Nothing arrived in time: ok with no data, as a timed-out hid_read returns 0.
    if (it->second.queue.empty()) return IoResult{true, {}, 0, {}};
    std::vector<std::uint8_t> report = std::move(it->second.queue.front());
    it->second.queue.pop_front();
    // Cut to the caller's buffer. A 64-byte report read with max_length 32 gives 32 bytes, and the
    // rest is lost.
    if (report.size() > max_length) report.resize(max_length);
    ++key_reports_read_;
    return IoResult{true, std::move(report), 0, {}};
}

void VirtualPanel::unplug() {
    std::lock_guard lock(mutex_);
    if (!plugged_) return;
    plugged_ = false;
    // Sessions stay in the map but dead, with queued reports discarded, until their owners close
    // them.
    for (auto& [id, s] : sessions_) {
        s.alive = false;
        s.queue.clear();
    }
    decoder_.power_off();
    ++version_;
    reports_ready_.notify_all();
}

void VirtualPanel::plug() {
    std::lock_guard lock(mutex_);
    if (plugged_) return;
    plugged_ = true;
    // Does not revive sessions; clients have to open again.
    ++plug_cycles_;
    ++version_;
}

bool VirtualPanel::plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void VirtualPanel::set_product_id(std::uint16_t product_id) {
    std::lock_guard lock(mutex_);
    identity_.product_id = product_id;
    identity_.product_string = product_string_for(product_id);
    // Rebuilds the decoder's checkers for the new destination; their counts carry over into
    // totals.
    decoder_.set_dest(dest_for_product(product_id));
    ++version_;
}

void VirtualPanel::set_path_and_serial(std::string path, std::string serial_number) {
    std::lock_guard lock(mutex_);
    identity_.path = std::move(path);
    identity_.serial_number = std::move(serial_number);
}

void VirtualPanel::push_key_report(const std::vector<std::uint8_t>& report) {
    std::lock_guard lock(mutex_);
    bool delivered = false;
    for (auto& [id, s] : sessions_) {
        if (!s.alive) continue;
        // A full queue drops its oldest report to keep the newest, counting each eviction.
        if (s.queue.size() >= QUEUE_LIMIT) {
            s.queue.pop_front();
            ++key_reports_dropped_;
        }
        s.queue.push_back(report);
        delivered = true;
    }
    // sent counts once per report however many sessions got it. dropped also counts a report no
    // alive session received.
    if (delivered) {
        ++key_reports_sent_;
        reports_ready_.notify_all();
    } else {
        ++key_reports_dropped_;
    }
}

void VirtualPanel::shut_down() {
    std::lock_guard lock(mutex_);
    // Never cleared, so from now on every read's wait ends at once.
    shutting_down_ = true;
    reports_ready_.notify_all();
}

PanelSnapshot VirtualPanel::snapshot() const {
    std::lock_guard lock(mutex_);
    // Both counters only grow, so their sum grows on any plug or decoder change.
    return PanelSnapshot{plugged_, identity_, decoder_.display(), decoder_.lights(), decoder_.ready(),
                         version_ + decoder_.version()};
}

std::map<char32_t, GlyphBitmap> VirtualPanel::glyphs(int font_number) const {
    std::lock_guard lock(mutex_);
    const Font& f = decoder_.font(font_number);
    return f.complete ? f.glyphs : std::map<char32_t, GlyphBitmap>{};
}

PanelStats VirtualPanel::stats() const {
    std::lock_guard lock(mutex_);
    PanelStats s;
    s.decoder = decoder_.stats();
    s.key_reports_sent = key_reports_sent_;
    s.key_reports_dropped = key_reports_dropped_;
    s.key_reports_read = key_reports_read_;
    for (const auto& [id, session] : sessions_) {
        // Dead sessions left by unplug are not counted.
        if (session.alive) ++s.open_sessions;
    }
    s.plug_cycles = plug_cycles_;
    s.plugged = plugged_;
    s.ready = decoder_.ready();
    return s;
}

std::vector<std::string> VirtualPanel::recent_violations() const {
    std::lock_guard lock(mutex_);
    const auto& r = decoder_.violations().recent();
    return {r.begin(), r.end()};
}

std::uint64_t VirtualPanel::version() const {
    std::lock_guard lock(mutex_);
    return version_ + decoder_.version();
}

void VirtualPanel::set_violation_listener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(mutex_);
    // Set under the panel's lock, like every other access to the decoder's log.
    decoder_.violations().on_violation = std::move(listener);
}

}  // namespace torvane::vpanel
