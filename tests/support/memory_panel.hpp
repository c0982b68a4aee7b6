// SPDX-License-Identifier: MIT
#pragma once
// An in-memory panel behind the HID seam: tests queue key reports, read back every
// report written, unplug it, make writes report 0 bytes or fail them one kind at a time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "panel/hid_device.hpp"

namespace torvane::testing {

using Bytes = std::vector<std::uint8_t>;

class MemoryPanel : public HidDevice {
public:
    struct Written {
        Bytes bytes;
        std::chrono::steady_clock::time_point at;
    };

    bool set_nonblocking(bool nonblocking) override;
    std::size_t read(std::span<std::uint8_t> buf) override;
    // Blocks on a condition variable until a report is pushed, the panel is closed or
    // unplugged, or the time-out passes.
    std::size_t read_timeout(std::span<std::uint8_t> buf, int milliseconds) override;
    int write(std::span<const std::uint8_t> report) override;
    void close() override;

    // Input side.
    void push_report(Bytes report);
    // A key report (id 1) with the given (byte, bit) positions down.
    static Bytes key_report(std::initializer_list<std::pair<int, int>> down);
    std::size_t pending_reports() const;

    // Output side.
    std::vector<Written> written() const;
    std::size_t written_count() const;
    void clear_written();
    // Waits until pred(written()) holds or the time-out passes; returns pred's last value.
    bool wait_for(const std::function<bool(const std::vector<Written>&)>& pred,
                  std::chrono::milliseconds timeout);

    // Faults.
    void unplug();                      // reads and writes throw IoError from now on
    void set_write_result(int result);  // what write reports (default: the report's size)
    // Runs before every write is recorded and may throw to fail it (nullptr: no fault).
    // Called under the panel's own lock: it must not call back into the panel.
    void set_write_fault(std::function<void(std::span<const std::uint8_t> report)> fault);
    // Every write call, also those that failed.
    int write_attempts() const;
    bool is_closed() const;
    int read_calls() const;

    // One finished read_timeout call, as the panel saw it.
    struct TimedRead {
        int timeout_ms = 0;
        bool waited = false;           // found no report on entry and blocked
        bool woken_by_report = false;  // blocked, then returned with a report pushed meanwhile
        std::chrono::steady_clock::time_point entered, returned;
    };
    std::vector<TimedRead> timed_reads() const;
    // Waits until a read_timeout call is blocked waiting for a report; false on time-out.
    bool wait_for_blocked_reader(std::chrono::milliseconds timeout);

private:
    std::size_t take_report_locked(std::span<std::uint8_t> buf);
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Bytes> inbox_;
    std::vector<Written> written_;
    bool closed_ = false;
    bool unplugged_ = false;
    bool nonblocking_ = false;
    int write_result_ = -1;  // -1: the report's size
    std::function<void(std::span<const std::uint8_t>)> write_fault_;
    int write_attempts_ = 0;
    int read_calls_ = 0;
    int blocked_readers_ = 0;
    std::vector<TimedRead> timed_reads_;
};

class MemoryHidBackend : public HidBackend {
public:
    // Adds a panel that enumeration lists under the given ids; returns it.
    std::shared_ptr<MemoryPanel> plug(std::uint16_t product_id, std::uint16_t vendor_id = 0x4098,
                                      std::string product_string = "WINCTRL CDU");
    void unplug_all();
    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id, std::uint16_t product_id) override;
    std::shared_ptr<HidDevice> open_path(const std::string& path) override;
    void set_enumerate_fails(bool fails);
    // open_path refuses every device (as when access rights are missing).
    void set_open_fails(bool fails);
    int enumerate_calls() const;

private:
    struct Entry {
        HidDeviceInfo info;
        std::shared_ptr<MemoryPanel> panel;
    };
    mutable std::mutex m_;
    std::vector<Entry> entries_;
    bool enumerate_fails_ = false;
    bool open_fails_ = false;
    int enumerate_calls_ = 0;
    int next_id_ = 0;
};

}  // namespace torvane::testing
