// SPDX-License-Identifier: MIT
// The settings file: choosing it, reading it at the start of a run, and the
// single-key updates that come from the window, bridge and receive threads.
#include "core/settings.hpp"

#include <algorithm>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "ini_file_io.hpp"
#include "ini_text.hpp"
#include "core/platform/settings_location.hpp"
#include "core/runtime_config.hpp"
#include "core/session_state.hpp"
#include "core/simulator_address.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

namespace {

constexpr const char* DEFAULT_HOST = "127.0.0.1";
constexpr int DEFAULT_PORT = 10747;
constexpr std::uint16_t DEFAULT_PRODUCT_ID = 0xBB37;
constexpr const char* DEFAULT_DID = "33BB";

// reason: why, when the value alone does not tell.
void log_invalid(StatusLog& status, std::string_view key, std::string_view value, std::string_view fallback,
                 std::string_view reason = {}) {
    status.log("[CONFIG] invalid " + std::string(key) + "='" + text::shorten(value, 80) + "'" +
               (reason.empty() ? std::string() : ": " + std::string(reason)) + "; using " +
               std::string(fallback));
}

IniDocument read_settings_for_run(SettingsStore& settings, StatusLog& status) {
    const std::filesystem::path path = settings.file();
    IniParseResult parsed;
    try {
        parsed = settings.read();
    } catch (const std::exception& e) {
        status.log("[CONFIG] cannot read " + path.filename().string() + ": " + describe(e) + "; using defaults");
        return {};
    }
    for (const std::string& problem : parsed.problems)
        status.log("[CONFIG] " + path.filename().string() + " " + problem);
    return std::move(parsed.document);
}

}  // namespace

void configure_config_path(SessionState& session) {
    session.settings.set_file(
        choose_config_file(session.status, get_app_dir(), user_settings_folder(), settings_placement()));
}

std::filesystem::path expected_config_path() {
    return expected_config_file(get_app_dir(), user_settings_folder(), settings_placement());
}

SimulatorConfig load_config(SessionState& session) {
    RuntimeConfig& runtime = session.runtime_config;
    DeviceIdentity& device = session.device;
    StatusLog& status = session.status;
    const IniDocument ini = read_settings_for_run(session.settings, status);

    SimulatorConfig config;
    config.host = DEFAULT_HOST;
    if (const auto value = ini.get("PSX", "host")) {
        // The rule of the window: a file edited by hand or written by an older version may
        // hold a host the C library would read as some other address.
        const std::string host(text::trim(*value));
        const SimulatorHost checked = classify_simulator_host(host);
        if (checked.form == SimulatorHost::Form::refused)
            log_invalid(status, "PSX host", host, DEFAULT_HOST, host.empty() ? std::string() : checked.problem);
        else
            config.host = host;
    }

    config.port = DEFAULT_PORT;
    if (const auto value = ini.get("PSX", "port")) {
        const auto port = text::parse_whole_number(*value);
        if (port && *port >= 1 && *port <= 65535)
            config.port = static_cast<int>(*port);
        else
            log_invalid(status, "PSX port", text::trim(*value), std::to_string(DEFAULT_PORT));
    }

    config.vendor_id = WINCTRL_VENDOR_ID;

    std::string did;
    if (const auto unsaved = device.unsaved_choice.load()) {
        // The panel chosen in this process stands, whatever the file still says.
        config.product_id = unsaved->product_id;
        did = dest_id_text(unsaved->dest);
        device.set(unsaved->product_id, unsaved->dest);
    } else {
        config.product_id = DEFAULT_PRODUCT_ID;
        if (const auto value = ini.get("FMC", "PID")) {
            if (const auto pid = parse_product_id(*value))
                config.product_id = *pid;
            else
                log_invalid(status, "FMC PID", text::trim(*value), "BB37");
        }

        did = text::to_upper(text::trim(ini.get("FMC", "DID").value_or(DEFAULT_DID)));
        for (std::size_t at; (at = did.find("0X")) != std::string::npos;) did.erase(at, 2);
        DestId dest{0x33, 0xBB};
        try {
            if (did.size() != 4) throw InvalidValueError("destination id length");
            dest = parse_dest_id(did);
        } catch (const InvalidValueError&) {
            log_invalid(status, "FMC DID", did, DEFAULT_DID);
            did = DEFAULT_DID;
        }
        device.set(config.product_id, dest);
    }

    std::string atc_key = text::to_upper(text::trim(ini.get("FMC", "ATC_KEY").value_or("ALTN")));
    if (atc_key != "ATC" && atc_key != "ALTN") {
        log_invalid(status, "FMC ATC_KEY", atc_key, "ALTN");
        atc_key = "ALTN";
    }
    runtime.set_cdu_atc_altn(atc_key_value_to_altn(atc_key));

    std::string cdu = text::to_upper(text::trim(ini.get("FMC", "ACTIVE_CDU").value_or("L")));
    if (cdu != "L" && cdu != "C" && cdu != "R") {
        log_invalid(status, "FMC ACTIVE_CDU", cdu, "L");
        cdu = "L";
    }
    runtime.set_active_cdu(cdu);

    long long step = PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP;
    if (const auto value = ini.get("FMC", "BRIGHTNESS")) {
        if (const auto number = text::parse_whole_number(*value))
            step = *number;
        else
            log_invalid(status, "FMC BRIGHTNESS", text::trim(*value),
                        std::to_string(PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP));
    }
    step = std::clamp<long long>(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    // Read from the file, not changed by the user: not marked as a change.
    runtime.set_brightness_step(static_cast<int>(step), false);

    status.log_debug("[CONFIG] PSX " + config.host + ":" + std::to_string(config.port));
    status.log_debug("[CONFIG] FMC VID=0x" + text::hex_lower(config.vendor_id) + " PID=0x" +
                     text::hex_lower(config.product_id) + " DID=" + did);
    status.log_debug("[CONFIG] FMC ATC_KEY=" + atc_altn_to_ini_value(runtime.get_cdu_atc_altn_user()));
    status.log_debug("[CONFIG] FMC ACTIVE_CDU=" + std::string(1, runtime.get_active_cdu()));
    status.log_debug("[CONFIG] FMC BRIGHTNESS=" + std::to_string(runtime.get_brightness_step()));
    status.log_debug("[CONFIG] Display control: direct HID");
    status.log_debug("[CONFIG] LED/backlight control: direct HID");
    return config;
}

std::optional<std::uint16_t> read_configured_product_id(const SessionState& session) {
    if (const auto unsaved = session.device.unsaved_choice.load()) return unsaved->product_id;
    try {
        const IniParseResult parsed = read_ini_file(session.settings.file());
        if (const auto value = parsed.document.get("FMC", "PID")) return parse_product_id(*value);
    } catch (const std::exception&) {
        // An unreadable file names no panel.
    }
    return std::nullopt;
}

void SettingsStore::save(std::string_view section, std::string_view key, std::string_view value) {
    MutexLock lk(file_lock_);
    const std::filesystem::path path = file_.load();
    const std::optional<std::string> old_text = ini::read_text_file(path);
    ini::replace_text_file(path, updated_ini_text(old_text, section, key, value, native_line_end()), old_text);
}

void SettingsStore::save(std::string_view section, std::string_view key, long long value) {
    save(section, key, std::string_view(std::to_string(value)));
}

IniParseResult SettingsStore::read() {
    MutexLock lk(file_lock_);
    return read_ini_file(file_.load());
}

int atc_key_value_to_altn(std::optional<std::string_view> value) {
    if (!value) return 0;
    return text::to_upper(text::trim(*value)) == "ALTN" ? 1 : 0;
}

std::string atc_altn_to_ini_value(int atc_altn) { return atc_altn == 1 ? "ALTN" : "ATC"; }

}  // namespace torvane
