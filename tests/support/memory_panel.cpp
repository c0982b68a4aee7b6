// SPDX-License-Identifier: MIT
#include "memory_panel.hpp"

#include <algorithm>
#include <cstring>

#include "core/errors.hpp"

namespace torvane::testing {

// Stores the flag under the lock and always reports success.
bool MemoryPanel::set_nonblocking(bool nonblocking) {
    std::lock_guard lk(m_);
    nonblocking_ = nonblocking;
    return true;
}

// Called with m_ held: the next report, or the error of a closed or unplugged panel.
std::size_t MemoryPanel::take_report_locked(std::span<std::uint8_t> buf) {
    // Closed is checked before unplugged, so a panel that is both throws InvalidValueError. An
    // empty inbox gives 0 rather than blocking, and that is what read and read_timeout return when
    // nothing has arrived.
    if (closed_) throw InvalidValueError("HID device not open");
    if (unplugged_) throw IoError("read error: device disconnected");
    if (inbox_.empty()) return 0;
    Bytes report = std::move(inbox_.front());
    inbox_.pop_front();
    // A report longer than buf is cut off and the rest is lost with the popped report: a 64-byte
    // key report read into a 16-byte buffer returns 16, and its other 48 bytes are gone.
    const std::size_t n = std::min(report.size(), buf.size());
    std::memcpy(buf.data(), report.data(), n);
    cv_.notify_all();
    return n;
}

std::size_t MemoryPanel::read(std::span<std::uint8_t> buf) {
    std::lock_guard lk(m_);
    // The call is counted before take_report_locked can throw, so read_calls includes reads from a
    // closed or unplugged panel.
    ++read_calls_;
    return take_report_locked(buf);
}

std::size_t MemoryPanel::read_timeout(std::span<std::uint8_t> buf, int milliseconds) {
    std::unique_lock lk(m_);
    ++read_calls_;
    TimedRead record;
    record.timeout_ms = milliseconds;
    record.entered = std::chrono::steady_clock::now();
    // The same predicate is handed to wait_for, so a spurious wake-up does not end the wait early.
    // push_report, close and unplug each make it true and notify cv_.
    auto done = [&] { return closed_ || unplugged_ || !inbox_.empty(); };
    // A time-out of zero or less never blocks: waited stays false, and the call returns whatever
    // is queued, or 0.
    if (!done() && milliseconds > 0) {
        record.waited = true;
        // The count is raised before wait_for releases m_. So once wait_for_blocked_reader sees
        // it, a report pushed by the test can only arrive while this reader is waiting.
        ++blocked_readers_;
        cv_.notify_all();
        cv_.wait_for(lk, std::chrono::milliseconds(milliseconds), done);
        --blocked_readers_;
        // This is true whenever the inbox holds a report after the wait, even when the time-out
        // and a push coincide.
        record.woken_by_report = !inbox_.empty();
    }
    record.returned = std::chrono::steady_clock::now();
    // The record is stored before take_report_locked, so a call that then throws still appears in
    // timed_reads.
    timed_reads_.push_back(record);
    return take_report_locked(buf);
}

std::vector<MemoryPanel::TimedRead> MemoryPanel::timed_reads() const {
    std::lock_guard lk(m_);
    return timed_reads_;
}

bool MemoryPanel::wait_for_blocked_reader(std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_);
    return cv_.wait_for(lk, timeout, [&] { return blocked_readers_ > 0; });
}

int MemoryPanel::write(std::span<const std::uint8_t> report) {
    std::lock_guard lk(m_);
    // Counted before the closed, unplugged and fault checks, so write_attempts includes every
    // write that failed.
    ++write_attempts_;
    if (closed_) throw InvalidValueError("HID device not open");
    if (unplugged_) throw IoError("write error: device disconnected");
    // If the hook throws, the report is neither recorded nor announced. It runs with m_ held, so a
    // call back into the panel would deadlock.
    if (write_fault_) write_fault_(report);
    written_.push_back({Bytes(report.begin(), report.end()), std::chrono::steady_clock::now()});
    cv_.notify_all();
    // The default -1 returns the report's size, e.g. 65 for a 65-byte report; 0 makes writes
    // report 0 bytes while still recording them.
    return write_result_ < 0 ? static_cast<int>(report.size()) : write_result_;
}

void MemoryPanel::close() {
    std::lock_guard lk(m_);
    closed_ = true;
    cv_.notify_all();
}

void MemoryPanel::push_report(Bytes report) {
    std::lock_guard lk(m_);
    inbox_.push_back(std::move(report));
    cv_.notify_all();
}

Bytes MemoryPanel::key_report(std::initializer_list<std::pair<int, int>> down) {
    // Byte 0 carries report id 1. Each (byte, bit) pair ORs in one bit, so {2, 3} sets r[2] to
    // 0x08. at() throws std::out_of_range for a byte outside 0..63.
    Bytes r(64, 0);
    r[0] = 1;
    for (auto [byte, bit] : down) r.at(byte) |= static_cast<std::uint8_t>(1u << bit);
    return r;
}

std::size_t MemoryPanel::pending_reports() const {
    std::lock_guard lk(m_);
    return inbox_.size();
}

std::vector<MemoryPanel::Written> MemoryPanel::written() const {
    std::lock_guard lk(m_);
    return written_;
}

std::size_t MemoryPanel::written_count() const {
    std::lock_guard lk(m_);
    return written_.size();
}

// Only the recorded reports go; write_attempts keeps its count.
void MemoryPanel::clear_written() {
    std::lock_guard lk(m_);
    written_.clear();
}

bool MemoryPanel::wait_for(const std::function<bool(const std::vector<Written>&)>& pred,
                           std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_);
    // pred runs with m_ held, so it must not call this panel's methods; the result is pred's last
    // value.
    return cv_.wait_for(lk, timeout, [&] { return pred(written_); });
}

// Queued reports stay in the inbox, but both reads now throw IoError first.
void MemoryPanel::unplug() {
    std::lock_guard lk(m_);
    unplugged_ = true;
    cv_.notify_all();
}

void MemoryPanel::set_write_result(int result) {
    std::lock_guard lk(m_);
    write_result_ = result;
}

void MemoryPanel::set_write_fault(std::function<void(std::span<const std::uint8_t>)> fault) {
    std::lock_guard lk(m_);
    write_fault_ = std::move(fault);
}

int MemoryPanel::write_attempts() const {
    std::lock_guard lk(m_);
    return write_attempts_;
}

bool MemoryPanel::is_closed() const {
    std::lock_guard lk(m_);
    return closed_;
}

int MemoryPanel::read_calls() const {
    std::lock_guard lk(m_);
    return read_calls_;
}

std::shared_ptr<MemoryPanel> MemoryHidBackend::plug(std::uint16_t product_id, std::uint16_t vendor_id,
                                                    std::string product_string) {
    std::lock_guard lk(m_);
    auto panel = std::make_shared<MemoryPanel>();
    HidDeviceInfo info;
    info.path = "memory://" + std::to_string(next_id_++);
    info.vendor_id = vendor_id;
    info.product_id = product_id;
    info.product_string = std::move(product_string);
    info.interface_number = 0;
    info.usage_page = 1;
    info.usage = 0;
    entries_.push_back({info, panel});
    return panel;
}

void MemoryHidBackend::unplug_all() {
    std::lock_guard lk(m_);
    // Holders of a panel get IoError from now on, and removing the entries makes enumerate list
    // nothing and open_path reject the old paths.
    for (auto& e : entries_) e.panel->unplug();
    entries_.clear();
}

std::vector<HidDeviceInfo> MemoryHidBackend::enumerate(std::uint16_t vendor_id, std::uint16_t product_id) {
    std::lock_guard lk(m_);
    // Counted before the failure check, so failed enumerations count too.
    ++enumerate_calls_;
    if (enumerate_fails_) throw IoError("enumeration failed");
    std::vector<HidDeviceInfo> out;
    for (const auto& e : entries_)
        if (e.info.vendor_id == vendor_id && (product_id == 0 || e.info.product_id == product_id))
            out.push_back(e.info);
    return out;
}

std::shared_ptr<HidDevice> MemoryHidBackend::open_path(const std::string& path) {
    std::lock_guard lk(m_);
    // Checked before the lookup, so even a listed path fails.
    if (open_fails_) throw IoError("open failed: permission denied (errno 13)");
    for (const auto& e : entries_)
        if (e.info.path == path) return e.panel;
    throw IoError("open failed: no device at " + path);
}

void MemoryHidBackend::set_enumerate_fails(bool fails) {
    std::lock_guard lk(m_);
    enumerate_fails_ = fails;
}

void MemoryHidBackend::set_open_fails(bool fails) {
    std::lock_guard lk(m_);
    open_fails_ = fails;
}

int MemoryHidBackend::enumerate_calls() const {
    std::lock_guard lk(m_);
    return enumerate_calls_;
}

}  // namespace torvane::testing
