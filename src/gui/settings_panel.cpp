// SPDX-License-Identifier: MIT
// The settings panel: the configured device in a field, and a list of the twelve
// supported panels with the connected ones marked. Choosing a row hands the device to the
// supervisor's select_device, and the simulator's address in two fields. What it shows
// comes from the panel list gathered off this thread (PanelListWatch).
#include <exception>
#include <set>

#include "app/panel_choice/panel_claim.hpp"
#include "core/errors.hpp"
#include "core/settings.hpp"
#include "core/simulator_address.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "gui/bridge_gui.hpp"

namespace torvane {

namespace {

CanvasFont helvetica(int size, bool bold = false) { return CanvasFont{"Helvetica", size, bold}; }

constexpr const char* FIELD_BG = "#FFFFFF";
constexpr const char* CONNECTED_FG = "#2F7D4A";
constexpr const char* CONFIGURED_ROW_BG = "#E3D8C9";
constexpr int ROW_HEIGHT = 17;
constexpr int LIST_TOP = 125;
constexpr const char* ERROR_FG = "#A32020";
constexpr const char* SAVE_BG = "#9A7550";
constexpr const char* SAVE_TEXT = "#FFF8EE";

}  // namespace

void BridgeGui::show_settings() {
    state_.menu_open = false;
    state_.about_open = false;
    state_.settings_open = true;
    state_.device_dropdown_open = false;
    state_.address_message.clear();
    state_.address_message_is_error = false;
    // A fresh USB scan on every opening, made away from this thread; until it arrives the
    // panel shows what the last one found. The address fields take the file's values
    // from that gathering.
    state_.refreshes_since_list_request = 0;
    address_load_pending_ = true;
    panel_list_watch_->request(true);
    draw();
}

void BridgeGui::save_simulator_address() {
    if (!state_.settings_open || state_.mini_mode) return;
    const AddressSaveResult result =
        session_.settings.set_simulator_address(address_editor_->host_text(), address_editor_->port_text());
    state_.address_message = result.message;
    state_.address_message_is_error = result.outcome != AddressSaveResult::Outcome::saved;
    if (!state_.address_message_is_error) {
        const SimulatorEndpoint saved = session_.settings.values().simulator;
        address_editor_->load(saved.host, saved.port);
    }
    draw();
}

void BridgeGui::draw_address_fields(double W) {
    state_.host_field_bounds.reset();
    state_.port_field_bounds.reset();
    state_.address_save_bounds.reset();
    // The open device list lies over the fields.
    if (state_.mini_mode || !state_.settings_open || state_.device_dropdown_open) {
        address_editor_->place(std::nullopt, std::nullopt);
        return;
    }
    scene_.text(70, 158, "Host", Anchor::West, TEXT_FG, helvetica(11, true));
    const Rect host_field{140, 144, W - 70, 172};
    scene_.rect(host_field, FIELD_BG, BORDER_FG, 1);
    scene_.text(70, 198, "Port", Anchor::West, TEXT_FG, helvetica(11, true));
    const Rect port_field{140, 184, 220, 212};
    scene_.rect(port_field, FIELD_BG, BORDER_FG, 1);
    const Rect save{W - 150, 184, W - 70, 212};
    scene_.rect(save, SAVE_BG, BORDER_FG, 1);
    scene_.text((save.x1 + save.x2) / 2, 198, "Save", Anchor::Center, SAVE_TEXT, helvetica(10, true));
    if (!state_.address_message.empty())
        scene_.text(70, 234, state_.address_message, Anchor::West,
                    state_.address_message_is_error ? ERROR_FG : CONNECTED_FG, helvetica(9, true));
    state_.host_field_bounds = host_field;
    state_.port_field_bounds = port_field;
    state_.address_save_bounds = save;
    address_editor_->place(host_field, port_field);
}

void BridgeGui::close_settings() {
    state_.settings_open = false;
    state_.device_dropdown_open = false;
    draw();
}

void BridgeGui::draw_settings(double W, double H) {
    state_.settings_panel_bounds.reset();
    state_.device_field_bounds.reset();
    state_.device_option_bounds.clear();
    if (state_.mini_mode || !state_.settings_open) {
        draw_address_fields(W);
        return;
    }

    const Rect panel{52, 55, W - 52, H - 30};
    scene_.rect(panel, PANEL_BG, BORDER_FG, 1);
    state_.settings_panel_bounds = panel;
    scene_.text(W / 2, 79, "Settings", Anchor::Center, TEXT_FG, helvetica(14, true));
    scene_.text(70, 112, "Device", Anchor::West, TEXT_FG, helvetica(11, true));

    const Rect field{140, 97, W - 70, 125};
    const double mid = 111;
    const ConfiguredDevice configured =
        state_.panel_list ? state_.panel_list->configured : runtime_device_choice(session_);
    static const std::set<std::uint16_t> none;
    const std::set<std::uint16_t>& connected = state_.panel_list ? state_.panel_list->connected : none;
    const std::set<std::uint16_t>& in_use = state_.panel_list ? state_.panel_list->in_use : none;

    scene_.rect(field, FIELD_BG, BORDER_FG, 1);
    scene_.text(149, mid, configured.label, Anchor::West, TEXT_FG, helvetica(10));
    if (configured.product_id <= 0xFFFF && connected.count(static_cast<std::uint16_t>(configured.product_id)))
        scene_.text(field.x2 - 28, mid, "Connected", Anchor::East, CONNECTED_FG, helvetica(9, true));
    scene_.text(field.x2 - 10, mid, "\u25BC", Anchor::Center, MUTED_FG, helvetica(9));
    state_.device_field_bounds = field;
    draw_address_fields(W);

    if (state_.device_dropdown_open) {
        scene_.rect(Rect{140, LIST_TOP, field.x2, LIST_TOP + 12.0 * ROW_HEIGHT}, FIELD_BG, BORDER_FG, 1);
        for (std::size_t i = 0; i < DEVICE_CHOICES.size(); ++i) {
            const DeviceChoice& choice = DEVICE_CHOICES[i];
            const double top = LIST_TOP + ROW_HEIGHT * static_cast<double>(i), bottom = top + ROW_HEIGHT;
            const double row_mid = (top + bottom) / 2;
            if (choice.label == configured.label)
                scene_.rect(Rect{141, top, field.x2 - 1, bottom}, CONFIGURED_ROW_BG, "", 0);
            scene_.text(149, row_mid, std::string(choice.label), Anchor::West, TEXT_FG, helvetica(9));
            if (in_use.count(choice.product_id))
                scene_.text(field.x2 - 8, row_mid, "In use", Anchor::East, MUTED_FG, helvetica(9, true));
            else if (connected.count(choice.product_id))
                scene_.text(field.x2 - 8, row_mid, "Connected", Anchor::East, CONNECTED_FG, helvetica(9, true));
            state_.device_option_bounds.emplace_back(&choice, Rect{140, top, field.x2, bottom});
        }
    } else {
        scene_.text(W / 2, H - 48, "Click outside to close", Anchor::Center, MUTED_FG, helvetica(10));
    }
}

void BridgeGui::settings_click(double x, double y) {
    if (state_.device_dropdown_open) {
        for (const auto& [choice, rect] : state_.device_option_bounds) {
            if (rect.contains(x, y)) {
                if (state_.panel_list && state_.panel_list->in_use.count(choice->product_id)) {
                    session_.status.log(session_.panel_claim.not_selectable_text(choice->product_id));
                    return;
                }
                select_device(*this, *choice, bridge_run_);
                return;
            }
        }
    }
    if (inside(state_.address_save_bounds, x, y)) {
        save_simulator_address();
        return;
    }
    if (inside(state_.device_field_bounds, x, y)) {
        state_.device_dropdown_open = !state_.device_dropdown_open;
        draw();
        return;
    }
    if (inside(state_.settings_panel_bounds, x, y)) return;
    close_settings();
}

}  // namespace torvane
