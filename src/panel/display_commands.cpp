// SPDX-License-Identifier: MIT
// The display sender's transport: display commands, the command stream packed into
// command reports (F0), frame streams cut into frame reports (F2), and the one writer.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "core/errors.hpp"
#include "panel/display_sender.hpp"

namespace torvane {

// Linear search by key. It returns null for an unknown key, which display_command turns into an
// InvalidValueError.
const DisplayCommandHeader* find_display_cmd_header(std::string_view key) {
    for (const auto& row : DISPLAY_CMD_HEADERS)
        if (row.key == key) return &row;
    return nullptr;
}

// Three bytes: milliseconds / 4 (0..249), seconds * 3 kept to the low byte (59 gives 177), and
// minutes unchanged.
TimeStamp time_bytes_from(const LocalTime& t) {
    return {static_cast<std::uint8_t>(t.millisecond / 4), static_cast<std::uint8_t>((t.second * 3) & 0xFF),
            static_cast<std::uint8_t>(t.minute)};
}

// Without a given destination, the session's current device destination is read once, here. By
// default, pauses are real thread sleeps.
DirectHidDisplaySender::DirectHidDisplaySender(SessionState& session, std::shared_ptr<HidDevice> dev, Mutex& hid_lock,
                                               std::optional<DestId> dest)
    : runtime_(session.runtime_config),
      status_(session.status),
      dev_(std::move(dev)),
      hid_lock_(hid_lock),
      dest_(dest.value_or(session.device.dest.load())),
      sleep_([](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }) {}

void DirectHidDisplaySender::set_sleep(SleepFn sleep) { sleep_ = std::move(sleep); }

void DirectHidDisplaySender::set_time_source(TimeSource source) { time_source_ = std::move(source); }

void DirectHidDisplaySender::use_font_payload(std::string payload_base64) { font_payload_ = std::move(payload_base64); }

// A zero or negative duration, or a null sleep function, skips the pause.
void DirectHidDisplaySender::pause(double seconds) const {
    if (seconds > 0 && sleep_) sleep_(seconds);
}

bool DirectHidDisplaySender::started() const { return started_.load(); }

// The command is the destination bytes, two zero bytes, the first header->size bytes of the
// header, then the payload.
Bytes display_command(const DestId& dest, std::string_view header_name, std::span<const std::uint8_t> payload) {
    const DisplayCommandHeader* header = find_display_cmd_header(header_name);
    if (header == nullptr) throw InvalidValueError("unknown display command header: " + std::string(header_name));
    Bytes command;
    command.reserve(DISPLAY_CMD_DEST_SIZE + 2 + header->size + payload.size());
    command.insert(command.end(), dest.begin(), dest.end());
    command.push_back(0x00);
    command.push_back(0x00);
    command.insert(command.end(), header->bytes.begin(), header->bytes.begin() + static_cast<std::ptrdiff_t>(header->size));
    command.insert(command.end(), payload.begin(), payload.end());
    return command;
}

// fetch_add returns the old value, so the first report carries 1. Byte 3 (the fill count) is set
// only when the report is flushed.
Report DirectHidDisplaySender::new_message() {
    Report report{};
    report[0] = COMMAND_REPORT_ID;
    report[2] = static_cast<std::uint8_t>(counter_.fetch_add(1) + 1);  // wraps 255 -> 0
    return report;
}

// The HID lock covers only the write call itself. A count of zero or less becomes an IoError.
void DirectHidDisplaySender::write_report(const Report& report) {
    int written = 0;
    {
        MutexLock hid(hid_lock_);
        written = dev_->write(report);
    }
    if (written <= 0) throw IoError("hid.write returned 0 bytes");
}

// All commands form one stream, placed after COMMAND_REPORT_HEADER and cut every
// COMMAND_REPORT_STREAM_BYTES, so one command may span two reports. frame_lock_ keeps this stream
// from interleaving with a frame.
void DirectHidDisplaySender::send_display_commands(const std::vector<Bytes>& commands) {
    if (commands.empty()) return;
    MutexLock frame(frame_lock_);
    // One stamp serves the whole call. In every command, the bytes at DISPLAY_CMD_STAMP_OFFSET are
    // overwritten with it.
    const TimeStamp stamp = time_source_ ? time_source_() : time_bytes_from(local_time_now());

    Report report = new_message();
    std::size_t fill = 0;
    const auto flush = [&] {
        report[3] = static_cast<std::uint8_t>(fill);
        write_report(report);
        // The report begun here is never sent when the stream has ended: its number is
        // skipped, which the panel expects between two command calls.
        report = new_message();
        fill = 0;
    };
    for (const Bytes& command : commands) {
        for (std::size_t i = 0; i < command.size(); ++i) {
            const bool stamp_byte = i >= DISPLAY_CMD_STAMP_OFFSET && i < DISPLAY_CMD_STAMP_OFFSET + stamp.size();
            report[COMMAND_REPORT_HEADER + fill++] = stamp_byte ? stamp[i - DISPLAY_CMD_STAMP_OFFSET] : command[i];
            if (fill == COMMAND_REPORT_STREAM_BYTES) flush();
        }
    }
    // Sends the last, partly filled report. Its unused bytes are still zero from new_message().
    if (fill > 0) flush();
}

// Frame reports carry only the id byte and up to FRAME_REPORT_STREAM_BYTES of data, with no
// counter or length. The last chunk's unused bytes stay zero.
void DirectHidDisplaySender::send_cdu_display_bytes(std::span<const std::uint8_t> byte_data) {
    if (byte_data.empty()) return;
    MutexLock frame(frame_lock_);
    for (std::size_t pos = 0; pos < byte_data.size(); pos += FRAME_REPORT_STREAM_BYTES) {
        const std::size_t n = std::min(FRAME_REPORT_STREAM_BYTES, byte_data.size() - pos);
        Report report{};
        report[0] = FRAME_REPORT_ID;
        std::memcpy(report.data() + 1, byte_data.data() + pos, n);
        write_report(report);
    }
}

}  // namespace torvane
