// SPDX-License-Identifier: MIT
#include "gui/settings_panel.hpp"

#include <exception>
#include <set>

#include "app/panel_choice/panel_claim.hpp"
#include "core/constants.hpp"
#include "core/errors.hpp"
#include "core/settings.hpp"
#include "core/simulator_address.hpp"
#include "core/status_log.hpp"
#include "gui/fonts.hpp"
#include "gui/window_look.hpp"

namespace torvane {

namespace {

// Draws the settings panel over the full window and handles its commands. The panel holds a device
// field with a drop-down list of DEVICE_CHOICES, host and port fields edited through
// address_editor_, a Save button and the last save's message. open_ and device_list_open_ decide
// what draw shows, and each change to them calls window_.redraw. panel_list_watch_ gathers the
// device list away from the window thread and hands it to list_sink, and take_panel_list stores a
// list. Until a list is stored, the panel falls back to runtime_device_choice.
constexpr const char* FIELD_BG = "#FFFFFF";
constexpr const char* CONNECTED_FG = "#2F7D4A";
constexpr const char* CONFIGURED_ROW_BG = "#E3D8C9";
constexpr int ROW_HEIGHT = 17;
constexpr int LIST_TOP = 125;
constexpr const char* ERROR_FG = "#A32020";
constexpr const char* SAVE_BG = "#9A7550";
constexpr const char* SAVE_TEXT = "#FFF8EE";
constexpr const char* TEXT_FG = WindowLook::TEXT_FG;
constexpr const char* MUTED_FG = WindowLook::MUTED_FG;
constexpr const char* BORDER_FG = WindowLook::BORDER_FG;

}  // namespace

SettingsPanel::SettingsPanel(Session& session, QWidget& canvas, Window window,
                             std::function<void(const PanelListView&)> list_sink)
    : session_(session), window_(std::move(window)) {
    panel_list_watch_ = std::make_unique<PanelListWatch>(
        session_.status, std::move(list_sink),
        [&session = session_](bool force_scan) { return gather_panel_list(session, force_scan); });
    // The editor can trigger the same save as the Save button.
    address_editor_ = std::make_unique<AddressEditor>(canvas, [this] { save_simulator_address(); });
}

void SettingsPanel::show() {
    open_ = true;
    device_list_open_ = false;
    // A message from an earlier opening is dropped.
    address_message_.clear();
    address_message_is_error_ = false;
    // The address fields start from the settings at every opening.
    load_address_fields();
    // A fresh USB scan on every opening, made away from this thread; until it arrives the
    // panel shows what the last one found.
    refreshes_since_list_request_ = 0;
    panel_list_watch_->request(true);
    window_.redraw();
}

void SettingsPanel::close() {
    open_ = false;
    device_list_open_ = false;
    window_.redraw();
}

void SettingsPanel::toggle_device_list() {
    device_list_open_ = !device_list_open_;
    window_.redraw();
}

void SettingsPanel::close_device_list() {
    device_list_open_ = false;
    window_.redraw();
}

void SettingsPanel::save_simulator_address() {
    // Ignored when the panel is closed or the window is in mini mode.
    if (!open_ || window_.mini_mode()) return;
    // The settings check, save and hand the address to the link; the panel shows the answer.
    const AddressSaveResult result =
        session_.settings.set_simulator_address(address_editor_->host_text(), address_editor_->port_text());
    address_message_ = result.message;
    // Any outcome other than saved counts as an error and is shown in ERROR_FG.
    address_message_is_error_ = result.outcome != AddressSaveResult::Outcome::saved;
    // After a successful save the fields are reloaded from the settings, so they show the stored
    // values.
    if (!address_message_is_error_) load_address_fields();
    window_.redraw();
}

void SettingsPanel::load_address_fields() {
    const SimulatorEndpoint simulator = session_.settings.values().simulator;
    address_editor_->load(simulator.host, simulator.port);
}

bool SettingsPanel::held_elsewhere(const DeviceChoice& choice) {
    // Without a list, or when the product is not in in_use, nothing blocks the choice. Otherwise
    // the reason is logged and true stops the selection.
    if (!panel_list_ || !panel_list_->in_use.count(choice.product_id)) return false;
    session_.status.log(session_.panel_claim.not_selectable_text(choice.product_id));
    return true;
}

void SettingsPanel::take_panel_list(const PanelListView& view) {
    // An unchanged list causes no redraw.
    if (panel_list_ == view) return;
    panel_list_ = view;
    window_.redraw();
}

void SettingsPanel::follow_usb_bus(int refresh_ms) {
    // Refreshes are counted while the panel is open, and their count times refresh_ms stands for
    // the time since the last request. Once that reaches USB_SCAN_CACHE_SECONDS, an unforced
    // request is made and the count restarts.
    if (open_ && ++refreshes_since_list_request_ * refresh_ms >= USB_SCAN_CACHE_SECONDS * 1000) {
        refreshes_since_list_request_ = 0;
        panel_list_watch_->request(false);
    }
}

void SettingsPanel::panel_changed() {
    if (open_) panel_list_watch_->request(false);
}

void SettingsPanel::hide_fields() {
    host_field_.reset();
    address_editor_->place(std::nullopt, std::nullopt);
}

void SettingsPanel::draw_address_fields(CanvasScene& scene, HitRegions& regions, double W) {
    // The open device list lies over the fields.
    if (device_list_open_) {
        hide_fields();
        return;
    }
    scene.text(70, 158, "Host", Anchor::West, TEXT_FG, ui_font(11, true));
    // The host field stretches to 70 pixels short of the right edge, while the port field is a
    // fixed 80 pixels wide.
    const Rect host_field{140, 144, W - 70, 172};
    scene.rect(host_field, FIELD_BG, BORDER_FG, 1);
    scene.text(70, 198, "Port", Anchor::West, TEXT_FG, ui_font(11, true));
    const Rect port_field{140, 184, 220, 212};
    scene.rect(port_field, FIELD_BG, BORDER_FG, 1);
    const Rect save{W - 150, 184, W - 70, 212};
    scene.rect(save, SAVE_BG, BORDER_FG, 1);
    scene.text((save.x1 + save.x2) / 2, 198, "Save", Anchor::Center, SAVE_TEXT, ui_font(10, true));
    if (!address_message_.empty())
        scene.text(70, 234, address_message_, Anchor::West, address_message_is_error_ ? ERROR_FG : CONNECTED_FG,
                   ui_font(9, true));
    host_field_ = host_field;
    regions.add(region::ADDRESS_SAVE, save);
    // The inputs follow the rectangles drawn just above.
    address_editor_->place(host_field, port_field);
}

void SettingsPanel::draw(CanvasScene& scene, HitRegions& regions, double W, double H) {
    if (!open_) {
        hide_fields();
        return;
    }
    // The backdrop is added first and takes presses outside the panel, which close it. The panel
    // region lies over the backdrop and swallows presses that miss the controls.
    regions.add(region::SETTINGS_BACKDROP, Rect{0, 0, W, H});
    const Rect panel{52, 55, W - 52, H - 30};
    scene.rect(panel, WindowLook::PANEL_BG, BORDER_FG, 1);
    regions.add(region::SETTINGS_PANEL, panel);
    scene.text(W / 2, 79, "Settings", Anchor::Center, TEXT_FG, ui_font(14, true));
    scene.text(70, 112, "Device", Anchor::West, TEXT_FG, ui_font(11, true));

    const Rect field{140, 97, W - 70, 125};
    const double mid = 111;
    // Before any list has arrived, the configured device comes from runtime_device_choice.
    const ConfiguredDevice configured = panel_list_ ? panel_list_->configured : runtime_device_choice(session_);
    scene.rect(field, FIELD_BG, BORDER_FG, 1);
    scene.text(149, mid, configured.label, Anchor::West, TEXT_FG, ui_font(10));
    // Ids above 0xFFFF are never looked up, which keeps the cast to the 16-bit ids of the
    // connected set exact.
    if (configured.product_id <= 0xFFFF && panel_list_ &&
        panel_list_->connected.count(static_cast<std::uint16_t>(configured.product_id)))
        scene.text(field.x2 - 28, mid, "Connected", Anchor::East, CONNECTED_FG, ui_font(9, true));
    scene.text(field.x2 - 10, mid, "\u25BC", Anchor::Center, MUTED_FG, ui_font(9));
    regions.add(region::DEVICE_FIELD, field);
    draw_address_fields(scene, regions, W);

    // The open list replaces the closing hint at the bottom.
    if (device_list_open_)
        draw_device_list(scene, regions, field.x2, configured.label);
    else
        scene.text(W / 2, H - 48, "Click outside to close", Anchor::Center, MUTED_FG, ui_font(10));
}

void SettingsPanel::draw_device_list(CanvasScene& scene, HitRegions& regions, double right,
                                     const std::string& configured) {
    // A static empty set keeps the references below valid when no list has arrived.
    static const std::set<std::uint16_t> none;
    const std::set<std::uint16_t>& connected = panel_list_ ? panel_list_->connected : none;
    const std::set<std::uint16_t>& in_use = panel_list_ ? panel_list_->in_use : none;
    scene.rect(Rect{140, LIST_TOP, right, LIST_TOP + 12.0 * ROW_HEIGHT}, FIELD_BG, BORDER_FG, 1);
    for (std::size_t i = 0; i < DEVICE_CHOICES.size(); ++i) {
        const DeviceChoice& choice = DEVICE_CHOICES[i];
        const double top = LIST_TOP + ROW_HEIGHT * static_cast<double>(i), bottom = top + ROW_HEIGHT;
        const double row_mid = (top + bottom) / 2;
        // The configured device's row is found by comparing labels.
        if (choice.label == configured) scene.rect(Rect{141, top, right - 1, bottom}, CONFIGURED_ROW_BG, "", 0);
        scene.text(149, row_mid, std::string(choice.label), Anchor::West, TEXT_FG, ui_font(9));
        // In use takes precedence over Connected.
        if (in_use.count(choice.product_id))
            scene.text(right - 8, row_mid, "In use", Anchor::East, MUTED_FG, ui_font(9, true));
        else if (connected.count(choice.product_id))
            scene.text(right - 8, row_mid, "Connected", Anchor::East, CONNECTED_FG, ui_font(9, true));
    }
    // Recorded from the bottom up: where two rows share an edge the upper one lies on top
    // and takes the press.
    for (std::size_t i = DEVICE_CHOICES.size(); i-- > 0;) {
        // Row i spans 125 + 17i to 142 + 17i, so row 0 ends where row 1 begins, at 142.
        const double top = LIST_TOP + ROW_HEIGHT * static_cast<double>(i);
        regions.add(region::DEVICE_CHOICE, Rect{140, top, right, top + ROW_HEIGHT}, i);
    }
}

}  // namespace torvane
