// SPDX-License-Identifier: MIT
#pragma once
// The menu under the header's glyph and the commands of its rows: copy the log, debug
// logging on or off, the settings panel, the log folder, starting with the system, the
// mini window above the others, the about box. While it is open, a press anywhere else only closes it. Window thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autostart/autostart.hpp"
#include "core/settings_model.hpp"
#include "core/status_log.hpp"
#include "gui/canvas_items.hpp"
#include "gui/hit_regions.hpp"

namespace torvane {

class MenuView {
public:
    enum Row : std::size_t {
        copy_log_row,
        debug_logging_row,
        settings_row,
        log_folder_row,
        start_with_system_row,
        mini_on_top_row,
        about_row
    };

    MenuView(StatusLog& status, SettingsModel& settings) : status_(status), settings_(settings) {}

    bool is_open() const { return open_; }
    void toggle() { open_ = !open_; }
    void close() {
        open_ = false;
        bounds_.reset();
    }
    // The open menu's box as last drawn.
    const std::optional<Rect>& bounds() const { return bounds_; }
    void draw(CanvasScene& scene, HitRegions& regions, double right, double width, double height);

    // The log file the program writes (empty: none); "Open log folder" shows its folder.
    void set_log_file(std::filesystem::path file) { log_file_ = std::move(file); }
    // What "Start with the system" switches; without one the row says it is not available.
    void set_autostart(std::unique_ptr<AutoStart> autostart);
    // As last read from the system (when set, and at each switch): a drawing reads nothing.
    bool autostart_enabled() const { return autostart_on_; }

    // The rows' commands; each closes the menu.
    void copy_log(const std::vector<std::string>& lines);
    void toggle_debug();
    // open_folder shows a folder in the system's file manager (false: it could not).
    void open_log_folder(const std::function<bool(const std::filesystem::path&)>& open_folder);
    void toggle_autostart();
    void toggle_mini_on_top();

private:
    StatusLog& status_;
    SettingsModel& settings_;
    bool open_ = false;
    std::optional<Rect> bounds_;
    std::filesystem::path log_file_;
    std::unique_ptr<AutoStart> autostart_;
    bool autostart_on_ = false;
};

}  // namespace torvane
