// The settings file: choosing it, reading it at the start of a run, and the
// single-key updates that come from the window, bridge and receive threads.
#include "core/settings.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

#include "core/constants.hpp"
#include "core/device_identity.hpp"
#include "core/errors.hpp"
#include "core/ini_file_io.hpp"
#include "core/ini_text.hpp"
#include "core/platform/settings_location.hpp"
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"

namespace torvane {

SharedValue<std::filesystem::path> CONFIG_FILE{std::filesystem::path("torvane.ini")};

namespace {

constexpr const char* DEFAULT_HOST = "127.0.0.1";
constexpr int DEFAULT_PORT = 10747;
constexpr std::uint16_t DEFAULT_PRODUCT_ID = 0xBB37;
constexpr const char* DEFAULT_DID = "33BB";

// Every read-modify-write of the file (and the read at the start of a run) holds this
// lock, so that two threads saving different keys at once cannot lose either value.
std::mutex& settings_file_lock() {
    static std::mutex lock;
    return lock;
}

std::optional<long long> parse_hex16(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.empty() || text.size() > 4) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

std::string hex_lower(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", value);
    return buf;
}

void log_invalid(std::string_view key, std::string_view value, std::string_view fallback) {
    log("[CONFIG] invalid " + std::string(key) + "='" + std::string(value) + "'; using " + std::string(fallback));
}

IniDocument read_settings_for_run(const std::filesystem::path& path) {
    IniParseResult parsed;
    try {
        std::lock_guard lk(settings_file_lock());
        parsed = read_ini_file(path);
    } catch (const std::exception& e) {
        log("[CONFIG] cannot read " + path.filename().string() + ": " + describe(e) + "; using defaults");
        return {};
    }
    for (const std::string& problem : parsed.problems)
        log("[CONFIG] " + path.filename().string() + " " + problem);
    return std::move(parsed.document);
}

}  // namespace

std::optional<long long> parse_whole_number(std::string_view text) {
    text = ini::trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr long long limit = std::numeric_limits<long long>::max() / 10 - 1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value < limit ? value * 10 + (c - '0') : limit;  // saturates: clamped by the caller
    }
    return negative ? -value : value;
}

void configure_config_path() { CONFIG_FILE.store(choose_config_file(get_app_dir(), user_settings_folder())); }

SimulatorConfig load_config() {
    const IniDocument ini = read_settings_for_run(CONFIG_FILE.load());

    SimulatorConfig config;
    config.host = std::string(ini::trim(ini.get("PSX", "host").value_or(DEFAULT_HOST)));

    config.port = DEFAULT_PORT;
    if (const auto text = ini.get("PSX", "port")) {
        const auto port = parse_whole_number(*text);
        if (port && *port >= 1 && *port <= 65535)
            config.port = static_cast<int>(*port);
        else
            log_invalid("PSX port", ini::trim(*text), std::to_string(DEFAULT_PORT));
    }

    config.vendor_id = WINCTRL_VENDOR_ID;

    config.product_id = DEFAULT_PRODUCT_ID;
    if (const auto text = ini.get("FMC", "PID")) {
        if (const auto pid = parse_hex16(ini::trim(*text)))
            config.product_id = static_cast<std::uint16_t>(*pid);
        else
            log_invalid("FMC PID", ini::trim(*text), "BB37");
    }

    std::string did = ini::to_upper(ini::trim(ini.get("FMC", "DID").value_or(DEFAULT_DID)));
    for (std::size_t at; (at = did.find("0X")) != std::string::npos;) did.erase(at, 2);
    DestId dest{0x33, 0xBB};
    try {
        if (did.size() != 4) throw InvalidValueError("destination id length");
        dest = parse_dest_id(did);
    } catch (const InvalidValueError&) {
        log_invalid("FMC DID", did, DEFAULT_DID);
        did = DEFAULT_DID;
    }
    set_device_identity(config.product_id, dest);

    std::string atc_key = ini::to_upper(ini::trim(ini.get("FMC", "ATC_KEY").value_or("ALTN")));
    if (atc_key != "ATC" && atc_key != "ALTN") {
        log_invalid("FMC ATC_KEY", atc_key, "ALTN");
        atc_key = "ALTN";
    }
    RUNTIME_CONFIG.set_cdu_atc_altn(atc_key_value_to_altn(atc_key));

    std::string cdu = ini::to_upper(ini::trim(ini.get("FMC", "ACTIVE_CDU").value_or("L")));
    if (cdu != "L" && cdu != "C" && cdu != "R") {
        log_invalid("FMC ACTIVE_CDU", cdu, "L");
        cdu = "L";
    }
    RUNTIME_CONFIG.set_active_cdu(cdu);

    long long step = PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP;
    if (const auto text = ini.get("FMC", "BRIGHTNESS")) {
        if (const auto number = parse_whole_number(*text))
            step = *number;
        else
            log_invalid("FMC BRIGHTNESS", ini::trim(*text), std::to_string(PFP_SCREEN_BRIGHTNESS_DEFAULT_STEP));
    }
    step = std::clamp<long long>(step, 0, PFP_SCREEN_BRIGHTNESS_STEPS - 1);
    // Read from the file, not changed by the user: not marked as a change.
    RUNTIME_CONFIG.set_brightness_step(static_cast<int>(step), false);

    log_debug("[CONFIG] PSX " + config.host + ":" + std::to_string(config.port));
    log_debug("[CONFIG] FMC VID=" + hex_lower(config.vendor_id) + " PID=" + hex_lower(config.product_id) +
              " DID=" + did);
    log_debug("[CONFIG] FMC ATC_KEY=" + atc_altn_to_ini_value(RUNTIME_CONFIG.get_cdu_atc_altn_user()));
    log_debug("[CONFIG] FMC ACTIVE_CDU=" + std::string(1, RUNTIME_CONFIG.get_active_cdu()));
    log_debug("[CONFIG] FMC BRIGHTNESS=" + std::to_string(RUNTIME_CONFIG.get_brightness_step()));
    log_debug("[CONFIG] Display control: direct HID");
    log_debug("[CONFIG] LED/backlight control: direct HID");
    return config;
}

void save_ini_value(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard lk(settings_file_lock());
    const std::filesystem::path path = CONFIG_FILE.load();
    const std::optional<std::string> old_text = ini::read_text_file(path);
    ini::replace_text_file(path, updated_ini_text(old_text, section, key, value, native_line_end()));
}

void save_ini_value(std::string_view section, std::string_view key, long long value) {
    save_ini_value(section, key, std::string_view(std::to_string(value)));
}

int atc_key_value_to_altn(std::optional<std::string_view> value) {
    if (!value) return 0;
    return ini::to_upper(ini::trim(*value)) == "ALTN" ? 1 : 0;
}

std::string atc_altn_to_ini_value(int atc_altn) { return atc_altn == 1 ? "ALTN" : "ATC"; }

}  // namespace torvane
