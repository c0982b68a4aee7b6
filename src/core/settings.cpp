// SPDX-License-Identifier: MIT
// The settings file: choosing it, the settings a run starts with, and the line-preserving
// update of one key that the settings model saves with.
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

// The product id used when the settings name no panel.
constexpr std::uint16_t DEFAULT_PRODUCT_ID = 0xBB37;

}  // namespace

// The file is chosen once here. choose_config_file may create the user folder and copy the
// program-folder file into it, so this has side effects on disk.
void configure_config_path(SessionState& session) {
    session.settings.set_file(
        choose_config_file(session.status, get_app_dir(), user_settings_folder(), settings_placement()));
}

// Follows the same placement rules as configure_config_path but creates and copies nothing, so it
// only reports where the file would be.
std::filesystem::path expected_config_path() {
    return expected_config_file(get_app_dir(), user_settings_folder(), settings_placement());
}

// Copies one snapshot of the settings into the connection config and the runtime state. The debug
// lines read the values back from runtime, so they show what was accepted rather than what the
// file held.
SimulatorConfig load_config(SessionState& session) {
    RuntimeConfig& runtime = session.runtime_config;
    StatusLog& status = session.status;
    const SettingsValues settings = session.settings.values();

    SimulatorConfig config;
    config.host = settings.simulator.host;
    config.port = settings.simulator.port;
    config.vendor_id = WINCTRL_VENDOR_ID;
    // With no PID in the settings, DEFAULT_PRODUCT_ID is used.
    config.product_id = settings.panel.value_or(DEFAULT_PRODUCT_ID);
    session.device.set(config.product_id, settings.dest);
    runtime.set_cdu_atc_altn(settings.atc_altn);
    // A letter that set_active_cdu refuses returns false, which is ignored here, so the previous
    // active CDU stays.
    runtime.set_active_cdu(std::string(1, settings.active_cdu));
    // Read from the settings, not changed by the user: not marked as a change.
    runtime.set_brightness_step(settings.brightness_step, false);

    status.log_debug("[CONFIG] PSX " + config.host + ":" + std::to_string(config.port));
    status.log_debug("[CONFIG] FMC VID=0x" + text::hex_lower(config.vendor_id) + " PID=0x" +
                     text::hex_lower(config.product_id) + " DID=" + dest_id_text(settings.dest));
    status.log_debug("[CONFIG] FMC ATC_KEY=" + atc_altn_to_ini_value(runtime.get_cdu_atc_altn_user()));
    status.log_debug("[CONFIG] FMC ACTIVE_CDU=" + std::string(1, runtime.get_active_cdu()));
    status.log_debug("[CONFIG] FMC BRIGHTNESS=" + std::to_string(runtime.get_brightness_step()));
    status.log_debug("[CONFIG] Display control: direct HID");
    status.log_debug("[CONFIG] LED/backlight control: direct HID");
    return config;
}

// file_lock_ is held across both the read and the replace, so two saves cannot each read the same
// old text and lose the other's key. The old text is both edited and passed on to
// replace_text_file.
void SettingsStore::save(std::string_view section, std::string_view key, std::string_view value) {
    MutexLock lk(file_lock_);
    const std::filesystem::path path = file_.load();
    const std::optional<std::string> old_text = ini::read_text_file(path);
    ini::replace_text_file(path, updated_ini_text(old_text, section, key, value, native_line_end()), old_text);
}

void SettingsStore::save(std::string_view section, std::string_view key, long long value) {
    // The number is written in decimal through the text overload; the temporary string lives until
    // that call returns.
    save(section, key, std::string_view(std::to_string(value)));
}

IniParseResult SettingsStore::read() {
    MutexLock lk(file_lock_);
    return read_ini_file(file_.load());
}

// Only "ALTN", in any case and with surrounding spaces, gives 1. Anything else, including a
// missing value, gives 0: " altn " becomes 1, and "ATC" or "x" becomes 0.
int atc_key_value_to_altn(std::optional<std::string_view> value) {
    if (!value) return 0;
    return text::to_upper(text::trim(*value)) == "ALTN" ? 1 : 0;
}

// The inverse of atc_key_value_to_altn: 1 gives "ALTN", and every other value gives "ATC".
std::string atc_altn_to_ini_value(int atc_altn) { return atc_altn == 1 ? "ALTN" : "ATC"; }

}  // namespace torvane
