// SPDX-License-Identifier: MIT
#pragma once
// The virtual panel as the HID side sees it: plugged or not, its USB identity, the open
// sessions with their queues of key reports, and the decoder behind the writes.
// Thread-safe: called by the HID server's connection threads, the key driver, the
// control commands and the window. `mutex_` guards every field.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/display_model.hpp"
#include "core/panel_decoder.hpp"

namespace torvane::vpanel {

struct UsbIdentity {
    std::uint16_t vendor_id = WINCTRL_VENDOR_ID;
    std::uint16_t product_id = DEFAULT_PRODUCT_ID;
    std::string path = "virtual-panel";
    std::string product_string;
    std::string manufacturer_string = "WINCTRL (virtual)";
    std::string serial_number = "VPANEL-0001";
    std::uint16_t release_number = 0x0100;
    std::uint16_t usage_page = 0xFF00;
    std::uint16_t usage = 0x0001;
    int interface_number = 0;
};

// What a read or write on a session gives back.
struct IoResult {
    bool ok = false;
    std::vector<std::uint8_t> data;  // the report read (empty: none pending)
    int written = 0;
    std::string error;
};

struct PanelSnapshot {
    bool plugged = false;
    UsbIdentity identity;
    Display display{};
    Lights lights;
    bool ready = false;
    std::uint64_t version = 0;
};

struct PanelStats {
    DecoderStats decoder;
    std::uint64_t key_reports_sent = 0;     // queued for at least one open session
    std::uint64_t key_reports_dropped = 0;  // nobody had the panel open, or a queue was full
    std::uint64_t key_reports_read = 0;
    int open_sessions = 0;
    std::uint64_t plug_cycles = 0;
    bool plugged = false;
    bool ready = false;
};

class VirtualPanel {
public:
    explicit VirtualPanel(std::uint16_t product_id = DEFAULT_PRODUCT_ID);

    // The USB identity when plugged and matching (0 matches any id), else nothing.
    std::optional<UsbIdentity> enumerate(std::uint16_t vendor_id, std::uint16_t product_id) const;
    // A new session id, or nullopt with a reason in `error`. Every open session receives
    // every key report, as every open hidraw file does. The panel's checkers start over
    // (a program starting to use it counts its reports from 1 again) only when no other
    // session is open: a program that opens the panel twice, to read on one handle and
    // write on the other, is one user of it.
    std::optional<int> open(const std::string& path, std::string& error);
    void close(int session);
    IoResult write(int session, const std::vector<std::uint8_t>& report);
    // timeout_ms 0: return at once; negative: wait until a report or the end of the session.
    IoResult read(int session, std::size_t max_length, int timeout_ms);

    // Power the panel off (sessions end, their reads and writes fail) or on again.
    void unplug();
    void plug();
    bool plugged() const;
    // Takes effect for the next enumeration; the panel is re-plugged to show the change.
    void set_product_id(std::uint16_t product_id);
    // The HID path and serial number enumeration reports; two panels on one computer
    // need their own. Set before the HID server starts.
    void set_path_and_serial(std::string path, std::string serial_number);

    // One key report from the keys: goes to every open session.
    void push_key_report(const std::vector<std::uint8_t>& report);

    // Wakes every blocked read; used when the process ends.
    void shut_down();

    PanelSnapshot snapshot() const;
    // The glyphs of one font (empty until it is complete).
    std::map<char32_t, GlyphBitmap> glyphs(int font_number) const;
    PanelStats stats() const;
    std::vector<std::string> recent_violations() const;
    std::uint64_t version() const;
    // Also reported on each violation as it happens (stderr in the panel process).
    void set_violation_listener(std::function<void(const std::string&)> listener);

private:
    struct Session {
        std::deque<std::vector<std::uint8_t>> queue;
        bool alive = true;
    };
    static constexpr std::size_t QUEUE_LIMIT = 512;

    mutable std::mutex mutex_;
    std::condition_variable reports_ready_;
    UsbIdentity identity_;
    bool plugged_ = true;
    bool shutting_down_ = false;
    int next_session_ = 1;
    std::map<int, Session> sessions_;
    PanelDecoder decoder_;
    std::uint64_t key_reports_sent_ = 0;
    std::uint64_t key_reports_dropped_ = 0;
    std::uint64_t key_reports_read_ = 0;
    std::uint64_t plug_cycles_ = 0;
    std::uint64_t version_ = 0;  // plug changes; the decoder counts the rest
};

inline constexpr const char* UNPLUGGED_ERROR = "device disconnected (the virtual panel was unplugged)";

}  // namespace torvane::vpanel
