// SPDX-License-Identifier: MIT
// The window's frame: its places as geometry strings, the saved positions, the switch
// between full and mini mode, and a drag that moves the window.
#include <QTimer>
#include <climits>
#include <cmath>
#include <exception>
#include <regex>

#include "core/errors.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/canvas_widget.hpp"
#include "gui/window_style.hpp"
#include "window_geometry.hpp"

namespace torvane {

namespace {

std::optional<int> parse_int(std::string_view text) {
    const auto value = text::parse_whole_number(text);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

int parse_offset(const std::string& sign, const std::string& number) {
    const auto n = parse_int(number);
    if (!n) throw InvalidValueError("geometry offset out of range: " + sign + number);
    return sign == "-" ? -*n : *n;
}

}  // namespace

Geometry split_geometry(std::string_view geometry) {
    static const std::regex pattern(R"(^(\d+)x(\d+)([+-])(-?\d+)([+-])(-?\d+)$)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(geometry.begin(), geometry.end(), m, pattern))
        throw InvalidValueError("not a geometry: " + std::string(geometry));
    const auto w = parse_int(m[1].str()), h = parse_int(m[2].str());
    if (!w || !h) throw InvalidValueError("geometry size out of range: " + std::string(geometry));
    return Geometry{*w, *h, parse_offset(m[3].str(), m[4].str()), parse_offset(m[5].str(), m[6].str())};
}

namespace {

struct Position {
    int x;
    int y;
};

// The position a geometry string holds, or the fallback when there is none or it does not
// parse: a mini position never saved opens at the full window's corner.
Position position_or(const std::optional<std::string>& geometry, Position fallback) {
    if (!geometry) return fallback;
    try {
        const Geometry g = split_geometry(*geometry);
        return {g.x, g.y};
    } catch (const InvalidValueError&) {
        return fallback;
    }
}

}  // namespace

std::string geometry_text(int width, int height, int x, int y) {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

void BridgeGui::save_window_positions() {
    if (destroyed_) return;
    const int x = root_->x(), y = root_->y();
    if (frame_.mini_mode)
        frame_.mini_geometry = geometry_text(MINI_WIDTH, MINI_HEIGHT, x, y);
    else
        frame_.full_geometry = geometry_text(root_->width(), root_->height(), x, y);

    const auto [full_x, full_y] = position_or(frame_.full_geometry, {x, y});
    const auto [mini_x, mini_y] = position_or(frame_.mini_geometry, {full_x, full_y});
    session_.settings.set_window_positions({full_x, full_y, mini_x, mini_y});
}

void BridgeGui::style_borderless(QWidget& window, QSize client, bool mini_mode) {
    apply_borderless_window_style(window, client, mini_mode, session_.status, window_icons_);
}

// "WxH" or "WxH+X+Y"; anything else leaves the window as it is.
void BridgeGui::apply_geometry(std::string_view geometry) {
    try {
        const Geometry g = split_geometry(geometry);
        root_->resize(g.width, g.height);
        root_->move(g.x, g.y);
        return;
    } catch (const InvalidValueError&) {
    }
    static const std::regex size_only(R"(^(\d+)x(\d+)$)");
    std::match_results<std::string_view::const_iterator> m;
    if (std::regex_match(geometry.begin(), geometry.end(), m, size_only)) {
        const auto w = parse_int(m[1].str()), h = parse_int(m[2].str());
        if (w && h) root_->resize(*w, *h);
    }
}

void BridgeGui::toggle_mini_mode() {
    if (destroyed_) return;
    // Nothing stays open across the switch.
    if (settings_->is_open()) settings_->close();
    menu_.close();

    QWidget& w = *root_;
    if (!frame_.mini_mode) {
        frame_.full_geometry = geometry_text(w.width(), w.height(), w.x(), w.y());
        const auto [mini_x, mini_y] = position_or(frame_.mini_geometry, {w.x(), w.y()});
        w.hide();
        frame_.mini_mode = true;
        if (platform_.mini_window_size_fixed) {
            w.setFixedSize(MINI_WIDTH, MINI_HEIGHT);
        } else {
            w.setMinimumSize(1, 1);
            w.setMaximumSize(10000, 10000);
        }
        style_borderless(w, QSize(MINI_WIDTH, MINI_HEIGHT), true);
        set_windows_toolwindow(w, false);
        // The mini window stays above the simulator's unless the user turned that off.
        const bool on_top = session_.settings.values().mini_on_top;
        platform_.set_always_on_top(w, on_top);
        w.resize(MINI_WIDTH, MINI_HEIGHT);
        w.move(mini_x, mini_y);
        w.show();
        // Showing may put the window back among the others.
        platform_.set_always_on_top(w, on_top);
        w.raise();
        QTimer::singleShot(0, root_.get(), [this] {
            if (destroyed_ || !frame_.mini_mode) return;
            style_borderless(*root_, QSize(MINI_WIDTH, MINI_HEIGHT), true);
            if (platform_.on_top_again_when_idle && session_.settings.values().mini_on_top)
                platform_.set_always_on_top(*root_, true);
        });
    } else {
        frame_.mini_geometry = geometry_text(MINI_WIDTH, MINI_HEIGHT, w.x(), w.y());
        w.hide();
        frame_.mini_mode = false;
        platform_.set_always_on_top(w, false);
        style_borderless(w, QSize(FULL_WIDTH, FULL_HEIGHT), false);
        set_windows_toolwindow(w, false);
        w.setMinimumSize(FULL_WIDTH, FULL_HEIGHT);
        w.setMaximumSize(10000, 10000);
        apply_geometry(frame_.full_geometry);
        w.show();
        w.raise();
        QTimer::singleShot(0, root_.get(), [this] {
            if (!frame_.mini_mode) style_borderless(*root_, QSize(FULL_WIDTH, FULL_HEIGHT), false);
        });
        w.activateWindow();
    }
    draw();
}

// Asked at the first move rather than at the press, so that a double click (which leaves
// mini mode) is still seen as one. Once the system has the drag, it has the pointer until
// the button goes up.
void BridgeGui::move_with_drag(std::optional<QPointF>& anchor, QPointF screen_pos) {
    if (!frame_.drag_moves_window_itself) {
        if (platform_.start_system_move && platform_.start_system_move(*root_)) {
            anchor.reset();
            return;
        }
        frame_.drag_moves_window_itself = true;
    }
    root_->move(static_cast<int>(std::lround(screen_pos.x() - anchor->x())),
                static_cast<int>(std::lround(screen_pos.y() - anchor->y())));
}

void BridgeGui::settings_changed(SettingsChange change) {
    if (destroyed_) return;
    if (change == SettingsChange::mini_on_top && frame_.mini_mode)
        platform_.set_always_on_top(*root_, session_.settings.values().mini_on_top);
    draw();
}

}  // namespace torvane
