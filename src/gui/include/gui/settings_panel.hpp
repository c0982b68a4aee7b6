// SPDX-License-Identifier: MIT
#pragma once
// The settings panel: the configured device in a field that opens the list of the twelve
// supported panels (the connected ones and the ones another program holds marked), and the
// simulator's address in two fields with a Save button. What it shows comes from the panel
// list gathered off this thread (PanelListWatch); a drawing reads no file, lock or USB bus.
// A press outside the panel closes it.
//
// Threads: window thread only, except that the watch's gathering thread hands its results
// to list_sink (which must queue them for the window thread, to take_panel_list).

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/panel_choice/panel_list_watch.hpp"
#include "app/supervisor/supervisor.hpp"
#include "core/psx_sender_port.hpp"
#include "core/device_identity.hpp"
#include "gui/address_editor.hpp"
#include "gui/canvas_items.hpp"
#include "gui/hit_regions.hpp"

namespace torvane {

class SettingsPanel {
public:
    // What the panel asks of the window around it.
    struct Window {
        std::function<void()> redraw;
        std::function<bool()> mini_mode;
    };

    // The address fields are children of canvas. session outlives the panel.
    SettingsPanel(Session& session, QWidget& canvas, Window window,
                  std::function<void(const PanelListView&)> list_sink);
    SettingsPanel(const SettingsPanel&) = delete;
    SettingsPanel& operator=(const SettingsPanel&) = delete;

    bool is_open() const { return open_; }
    bool device_list_open() const { return device_list_open_; }
    // Opens the panel: a fresh USB scan, the address fields refilled from the file.
    void show();
    void close();
    void toggle_device_list();
    void close_device_list();

    void draw(CanvasScene& scene, HitRegions& regions, double width, double height);
    // A drawing without the panel (mini mode): the address fields go out of sight.
    void hide_fields();

    // Hands the address typed into the fields to the settings, which check and save it; the
    // run's link follows a saved one at once.
    void save_simulator_address();
    // True, and the log says why, when another program holds that panel.
    bool held_elsewhere(const DeviceChoice& choice);

    // What the gathering thread found, on the window thread.
    void take_panel_list(const PanelListView& view);
    // Every refresh of the window (every refresh_ms): an open panel follows the USB bus at
    // the pace of the scan cache.
    void follow_usb_bus(int refresh_ms);
    // The panel's state changed: a panel chosen or lost may change what the list shows.
    void panel_changed();
    // Tests: waits until no gathering is asked for or under way.
    bool wait_idle(std::chrono::milliseconds timeout) { return panel_list_watch_->wait_idle(timeout); }
    // Stops the gathering thread (the window does before it goes).
    void stop_watch() { panel_list_watch_.reset(); }

    AddressEditor& address_editor() { return *address_editor_; }
    const std::optional<Rect>& host_field() const { return host_field_; }
    const std::string& address_message() const { return address_message_; }
    bool address_message_is_error() const { return address_message_is_error_; }

private:
    void load_address_fields();
    void draw_address_fields(CanvasScene& scene, HitRegions& regions, double width);
    void draw_device_list(CanvasScene& scene, HitRegions& regions, double right, const std::string& configured);

    Session& session_;
    Window window_;
    bool open_ = false;
    bool device_list_open_ = false;
    std::optional<PanelListView> panel_list_;  // none until the first gathering arrives
    int refreshes_since_list_request_ = 0;
    std::optional<Rect> host_field_;
    // The answer to the last save (an error says why nothing was saved).
    std::string address_message_;
    bool address_message_is_error_ = false;
    std::unique_ptr<AddressEditor> address_editor_;
    std::unique_ptr<PanelListWatch> panel_list_watch_;
};

}  // namespace torvane
