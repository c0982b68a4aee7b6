// SPDX-License-Identifier: MIT
// Pointer handling and the commands behind the buttons and the menu. A click goes to the
// first part of the window that takes it, tested against the last drawing's rectangles.
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/canvas_widget.hpp"

namespace torvane {

namespace {

constexpr double HEADER_BOTTOM = 48;

// Nearest integer, an exact half going to the even neighbour.
int round_half_even(double v) {
    const double lower = std::floor(v);
    const double diff = v - lower;
    if (diff > 0.5) return static_cast<int>(lower) + 1;
    if (diff < 0.5) return static_cast<int>(lower);
    const int l = static_cast<int>(lower);
    return (l % 2 == 0) ? l : l + 1;
}

// A call into the simulator link from a pointer handler: whatever it raises is logged
// here, since nothing above the event loop could handle it.
template <class F>
void call_link(StatusLog& status, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        status.log_debug("[GUI] " + describe(e));
    }
}

}  // namespace

void BridgeGui::on_click(double x, double y) {
    if (destroyed_) return;
    if (state_.mini_mode) {
        for (const auto& [name, rect] : state_.button_bounds) {
            if (rect.contains(x, y)) {
                select_cdu(name[0]);
                return;
            }
        }
        state_.mini_drag_anchor = QPointF(x, y);
        state_.drag_moves_window_itself = false;
        return;
    }

    if (state_.settings_open) {
        settings_click(x, y);
        return;
    }
    if (state_.about_open) {
        close_about();
        return;
    }
    if (inside(state_.menu_button_bounds, x, y)) {
        state_.menu_open = !state_.menu_open;
        draw();
        return;
    }
    if (state_.menu_open && inside(state_.menu_bounds, x, y)) {
        // The bottom edge (one index past the last) still belongs to "About".
        switch (static_cast<int>((y - state_.menu_bounds->y1) / 30)) {
            case 0: copy_log_to_clipboard(); break;
            case 1: toggle_debug(); break;
            case 2: show_settings(); break;
            case 3: open_log_folder(); break;
            case 4: toggle_autostart(); break;
            default: show_about(); break;
        }
        return;
    }
    if (state_.menu_open) {
        state_.menu_open = false;
        draw();
        return;
    }
    if (inside(state_.log_thumb_bounds, x, y)) {
        state_.log_dragging = true;
        return;
    }
    if (inside(state_.log_track_bounds, x, y)) {
        if (state_.log_thumb_bounds) scroll_log(y < state_.log_thumb_bounds->y1 ? -3 : 3);
        return;
    }
    for (const auto& [name, rect] : state_.button_bounds) {
        if (!rect.contains(x, y)) continue;
        if (name == "QUIT") {
            if (bridge_thread_ended()) {
                try {
                    save_window_positions();
                } catch (const std::exception& e) {
                    session_.status.log_debug("[CONFIG] failed to save GUI position: " + describe(e));
                }
                destroy_window();
            } else {
                request_stop();
            }
        } else if (name == "MODE") {
            toggle_mini_mode();
        } else {
            select_cdu(name[0]);
        }
        return;
    }
    if (y <= HEADER_BOTTOM) {
        state_.full_drag_anchor = QPointF(x, y);
        state_.drag_moves_window_itself = false;
    }
}

void BridgeGui::on_double_click(double x, double y) {
    if (destroyed_ || !state_.mini_mode) return;
    for (const auto& [name, rect] : state_.button_bounds)
        if (rect.contains(x, y)) return;
    state_.mini_drag_anchor.reset();
    toggle_mini_mode();
}

void BridgeGui::on_secondary_click(double, double) {
    if (destroyed_ || !state_.mini_mode) return;
    state_.mini_drag_anchor.reset();
    toggle_mini_mode();
}

void BridgeGui::on_release() {
    state_.log_dragging = false;
    state_.mini_drag_anchor.reset();
    state_.full_drag_anchor.reset();
}

void BridgeGui::on_drag(double, double y, QPointF screen_pos) {
    if (destroyed_) return;
    std::optional<QPointF>& anchor = state_.mini_mode ? state_.mini_drag_anchor : state_.full_drag_anchor;
    if (anchor) {
        // Asked at the first move rather than at the press, so that a double click (which
        // leaves mini mode) is still seen as one. Once the system has the drag, it has the
        // pointer until the button goes up.
        if (!state_.drag_moves_window_itself) {
            if (platform_.start_system_move && platform_.start_system_move(*root_)) {
                anchor.reset();
                return;
            }
            state_.drag_moves_window_itself = true;
        }
        root_->move(static_cast<int>(std::lround(screen_pos.x() - anchor->x())),
                    static_cast<int>(std::lround(screen_pos.y() - anchor->y())));
        return;
    }
    if (state_.mini_mode || !state_.log_dragging || !state_.log_track_bounds) return;

    const int y1 = static_cast<int>(state_.log_track_bounds->y1), y2 = static_cast<int>(state_.log_track_bounds->y2);
    const int visible = visible_log_line_count();
    const int n = static_cast<int>(wrapped_log_lines().size());
    const int max_offset = std::max(0, n - visible);
    if (max_offset == 0) return;
    const int h = std::max(1, y2 - y1);
    const int thumb_height = std::max(20, static_cast<int>(static_cast<double>(h) * visible / n));
    const int usable = std::max(1, h - thumb_height);
    int thumb_top = static_cast<int>(std::floor(y)) - thumb_height / 2;
    thumb_top = std::max(y1, std::min(thumb_top, y2 - thumb_height));
    const double ratio = static_cast<double>(thumb_top - y1) / usable;
    state_.log_scroll_offset = round_half_even((1.0 - ratio) * max_offset);
    draw();
}

void BridgeGui::on_motion(double x, double y) {
    if (destroyed_) return;
    bool hand = false;
    for (const auto& [name, rect] : state_.button_bounds) hand = hand || rect.contains(x, y);
    if (!state_.mini_mode)
        hand = hand || inside(state_.menu_button_bounds, x, y) || inside(state_.log_thumb_bounds, x, y);
    if (hand)
        canvas_->setCursor(Qt::PointingHandCursor);
    else
        canvas_->unsetCursor();
}

void BridgeGui::on_mousewheel(int delta) {
    if (destroyed_ || state_.mini_mode || !state_.log_track_bounds) return;
    scroll_log(delta > 0 ? -3 : 3);
}

void BridgeGui::scroll_log(int lines) {
    if (destroyed_ || state_.mini_mode) return;
    const int visible = visible_log_line_count();
    const int max_offset = std::max(0, static_cast<int>(wrapped_log_lines().size()) - visible);
    state_.log_scroll_offset = std::clamp(state_.log_scroll_offset - lines, 0, max_offset);
    draw();
}

void BridgeGui::on_escape() {
    if (destroyed_) return;
    if (state_.device_dropdown_open) {
        state_.device_dropdown_open = false;
        draw();
    } else if (state_.settings_open) {
        close_settings();
    } else if (state_.about_open) {
        close_about();
    } else if (state_.menu_open) {
        state_.menu_open = false;
        draw();
    }
}

void BridgeGui::select_cdu(char letter) {
    if (state_.stopping) return;
    const std::shared_ptr<CduLink> link = psx_sender();
    if (!link) return;
    bool accepted = false;
    call_link(session_.status, [&] { accepted = link->set_active_cdu(std::string_view(&letter, 1)); });
    if (accepted) draw();
}

void BridgeGui::copy_log_to_clipboard() {
    std::string text;
    const std::vector<std::string> lines = log_lines_.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
    state_.menu_open = false;
    draw();
}

void BridgeGui::toggle_debug() {
    const bool on = !session_.status.debug();
    session_.status.set_debug(on);
    session_.status.log(on ? "[CONFIG] Debug logging enabled" : "[CONFIG] Debug logging disabled");
    state_.menu_open = false;
    draw();
}

void BridgeGui::open_log_folder() {
    state_.menu_open = false;
    draw();
    if (log_file_.empty()) {
        session_.status.log("[CONFIG] no log file is written, so there is no log folder to open");
        return;
    }
    const std::filesystem::path folder = log_file_.parent_path();
    if (!platform_.open_folder || !platform_.open_folder(folder))
        session_.status.log("[CONFIG] the log folder could not be opened: " + folder.string());
}

void BridgeGui::toggle_autostart() {
    state_.menu_open = false;
    if (!autostart_) {
        session_.status.log("[CONFIG] starting with the system is not available here");
        draw();
        return;
    }
    try {
        const bool on = !autostart_->enabled();
        autostart_->set_enabled(on);
        autostart_on_ = on;
        session_.status.log(on ? "[CONFIG] Starts with the system (" + autostart_->where() + ")"
                               : "[CONFIG] No longer starts with the system");
    } catch (const std::exception& e) {
        session_.status.log("[CONFIG] cannot change the start with the system: " + describe(e));
    }
    draw();
}

void BridgeGui::show_about() {
    state_.settings_open = false;
    state_.device_dropdown_open = false;
    state_.menu_open = false;
    state_.about_open = true;
    const auto link = psx_sender();
    about_overlay_link_ = link;
    if (link) call_link(session_.status, [&] { link->show_about_overlay(); });
    draw();
}

void BridgeGui::close_about() {
    if (!state_.about_open) return;
    state_.about_open = false;
    about_overlay_link_.reset();
    if (const auto link = psx_sender()) call_link(session_.status, [&] { link->hide_about_overlay(); });
    draw();
}

}  // namespace torvane
