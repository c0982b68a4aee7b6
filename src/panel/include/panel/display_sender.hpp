// SPDX-License-Identifier: MIT
#pragma once
// DirectHidDisplaySender: the panel's display over USB HID. Start-up (fonts, init, clear),
// frames from the simulator's lines, the welcome screen and the blank screen.
//
// Threads: start/stop on the bridge thread; send_lines, show_welcome_screen and
// force_blank_display from the bridge thread, the simulator link's threads and the window
// thread. frame_lock_ is held across the reports of one frame or one command call, so
// frames never interleave on the wire; hid_lock_ (the run's, not owned) is taken inside it
// for one report at a time. Lock order: frame_lock_, then hid_lock_; never the reverse.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_identity.hpp"
#include "core/session_state.hpp"
#include "core/thread_annotations.hpp"
#include "panel/bytes.hpp"
#include "panel/display_commands.hpp"
#include "panel/font_payload.hpp"
#include "panel/frame_encoding.hpp"
#include "panel/hid_device.hpp"
#include "panel/panel_outputs.hpp"

namespace torvane {

// Pauses of the start-up, in seconds: the panel needs them to digest each part.
inline constexpr double DISPLAY_STARTUP_SETTLE_SECONDS = 0.3;
inline constexpr double DISPLAY_FONT_HEAD_DELAY_SECONDS = 0.05;
inline constexpr double DISPLAY_FONT_DATA_DELAY_SECONDS = 0.2;
inline constexpr double DISPLAY_INIT_DELAY_SECONDS = 0.1;
inline constexpr double DISPLAY_CLEAR_DELAY_SECONDS = 0.1;

class DirectHidDisplaySender : public ScreenOutput {
public:
    using SleepFn = std::function<void(double seconds)>;
    using TimeSource = std::function<TimeStamp()>;

    // Sends nothing. dest defaults to the session's device.dest; the frames take their colour
    // from the session's runtime configuration.
    DirectHidDisplaySender(SessionState& session, std::shared_ptr<HidDevice> dev, Mutex& hid_lock,
                           std::optional<DestId> dest = std::nullopt);

    // Font upload, initialisation and clear, with their pauses; then frames flow.
    // Throws FontError when the font cannot be loaded (nothing sent), or a write error.
    void start();
    // Blanks the screen; never throws (a closed panel is silent, other errors a debug line).
    void stop();

    void send_lines(const std::vector<std::string>& lines, const std::vector<std::string>* color_lines) override;
    void show_welcome_screen(std::string_view version, double seconds = 0.0) override;
    // The blank frame, whether or not the display has started.
    void force_blank_display();
    bool started() const;

    DestId dest() const { return dest_; }
    std::uint8_t counter() const { return counter_.load(); }

    // Seams for tests and tools; set before start().
    void set_sleep(SleepFn sleep);
    void set_time_source(TimeSource source);
    // start() uploads this payload instead of the embedded one.
    void use_font_payload(std::string payload_base64);

    // --- Command stream ---
    void send_display_commands(const std::vector<Bytes>& commands) EXCLUDES(frame_lock_, hid_lock_);
    void send_cdu_display_bytes(std::span<const std::uint8_t> byte_data) EXCLUDES(frame_lock_, hid_lock_);

    // --- Start-up sequences ---
    std::vector<Bytes> pfp_init_commands() const;
    std::vector<Bytes> clear_commands() const;

    // --- Frames ---
    static Display welcome_display(std::string_view version);

private:
    // A zeroed command report with F0 and the next sequence number.
    Report new_message();
    // One report under the HID lock; IoError when the panel takes no byte of it.
    void write_report(const Report& report) EXCLUDES(hid_lock_);
    // The frame's cells, in the CDU's default colour as it is when the frame is made.
    Display frame_cells(const std::vector<std::string>& lines, const std::vector<std::string>* color_lines) const;
    void pause(double seconds) const;
    FontCommands load_fonts() const;

    const RuntimeConfig& runtime_;
    StatusLog& status_;
    std::shared_ptr<HidDevice> dev_;
    Mutex& hid_lock_;
    const DestId dest_;
    Mutex frame_lock_ ACQUIRED_BEFORE(hid_lock_);  // whole frames and command calls
    std::atomic<std::uint8_t> counter_{0};    // advanced only under frame_lock_, by new_message
    std::atomic<bool> started_{false};
    SleepFn sleep_;
    TimeSource time_source_;
    std::optional<std::string> font_payload_;  // none: the embedded payload
};

}  // namespace torvane
