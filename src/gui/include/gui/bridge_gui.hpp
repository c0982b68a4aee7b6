// SPDX-License-Identifier: MIT
#pragma once
// BridgeGui: the status window. One borderless top-level window whose only content is the
// canvas widget; everything shown is a list of canvas items rebuilt from the state below by
// each drawing pass, and pointer handling tests the rectangles that pass recorded.
//
// Threads: everything runs on the window thread (the program's main thread) except
// add_log (any thread; log_queue_ under queue_lock_) and set_psx_sender (the bridge
// thread; psx_sender_ under sender_lock_, and what a new link must show is decided on the
// window thread through a queued call). The panel's and the simulator's states and the
// settings panel's panel list come from other threads only as queued calls that update
// GuiState on the window thread; a drawing reads that model and never a file, a lock or a
// USB scan. All other fields are window-thread only.

#include <QPointF>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/autostart/autostart.hpp"
#include "app/panel_choice/panel_list_watch.hpp"
#include "app/supervisor/supervisor.hpp"
#include "core/bridge_status.hpp"
#include "core/cdu_link.hpp"
#include "gui/address_editor.hpp"
#include "gui/canvas_items.hpp"
#include "gui/log_wrap.hpp"
#include "gui/win32_borderless_style.hpp"
#include "gui/window_platform.hpp"

namespace torvane {

class CanvasWidget;
class ShellWindow;


// State touched on the window thread only.
struct GuiState {
    bool stopping = false;
    bool close_when_stopped = false;
    bool mini_mode = false;
    std::string full_geometry;
    std::optional<std::string> mini_geometry;
    std::optional<QPointF> mini_drag_anchor;
    std::optional<QPointF> full_drag_anchor;
    // This drag moves the window itself: the window system would not take it.
    bool drag_moves_window_itself = false;
    int log_scroll_offset = 0;
    int log_content_width = 0;
    bool log_dragging = false;
    bool menu_open = false;
    bool about_open = false;
    bool settings_open = false;
    bool device_dropdown_open = false;
    // Hit areas of the last drawing.
    std::vector<std::pair<std::string, Rect>> button_bounds;
    std::optional<Rect> menu_button_bounds, menu_bounds, log_track_bounds, log_thumb_bounds;
    std::optional<Rect> settings_panel_bounds, device_field_bounds;
    std::vector<std::pair<const DeviceChoice*, Rect>> device_option_bounds;
    // The model the bridge keeps up to date through queued calls; drawings read only this.
    PanelStatus panel_status;
    LinkStatus link_status;
    std::optional<PanelListView> panel_list;  // none until the first gathering arrives
    int refreshes_since_list_request = 0;
    // Where a pointer at rest shows a state's full text (the status strip, the mini marks).
    std::vector<std::pair<Rect, std::string>> status_tip_bounds;
    // The simulator's address in the settings panel: where its fields and Save button were
    // drawn, and the answer to the last save (an error says why nothing was saved).
    std::optional<Rect> host_field_bounds, port_field_bounds, address_save_bounds;
    std::string address_message;
    bool address_message_is_error = false;
};

class BridgeGui : public SupervisedWindow {
public:
    static constexpr const char* WINDOW_BG = "#8A7659";
    static constexpr const char* PANEL_BG = "#E9E1D4";
    static constexpr const char* TEXT_FG = "#000000";
    static constexpr const char* MUTED_FG = "#5A4030";
    static constexpr const char* BORDER_FG = "#B39C82";
    static constexpr const char* TITLE_FG = "#FFF8EE";
    static constexpr const char* BUTTON_BG = "#9A7550";
    static constexpr const char* BUTTON_ACTIVE_BG = "#2F7D4A";
    static constexpr const char* BUTTON_ACTIVE_TEXT = "#FFF8EE";
    static constexpr const char* BUTTON_TEXT = "#FFF8EE";
    static constexpr const char* MENU_BG = "#E9E1D4";
    static constexpr const char* MINI_BG = "#8A7659";
    static constexpr const char* MINI_BUTTON_BG = "#14120F";
    static constexpr const char* MINI_BUTTON_TEXT = "#FFFFFF";
    static constexpr const char* MINI_ACTIVE_BAR = "#53DB13";
    static constexpr int FULL_WIDTH = 460;
    static constexpr int FULL_HEIGHT = 365;
    static constexpr int MINI_WIDTH = 160;
    static constexpr int MINI_HEIGHT = 52;
    static constexpr int REFRESH_MS = 150;
    static constexpr int LOG_LINE_HEIGHT = 17;

    // bridge_run is one bridge run, handed to the supervisor whenever the window starts the
    // bridge thread (bridge_main in the program, a stand-in in tests). platform is what the
    // window does differently on its system (another system's in tests). Needs a QApplication.
    // session outlives the window.
    BridgeGui(Session& session, BridgeRun bridge_run, WindowPlatform platform = this_window_platform());
    ~BridgeGui() override;
    BridgeGui(const BridgeGui&) = delete;
    BridgeGui& operator=(const BridgeGui&) = delete;

    // Runs the event loop until the window is destroyed; returns 0.
    int run();
    // Called once the window has been destroyed (the entry quits its event loop).
    void set_on_destroyed(std::function<void()> callback) { on_destroyed_ = std::move(callback); }
    const BridgeRun& bridge_run() const { return bridge_run_; }

    // SupervisedWindow
    Session& session() override { return session_; }
    void set_psx_sender(std::shared_ptr<CduLink> link) override;
    BridgeThread& bridge_thread() override { return bridge_thread_; }
    void update_title() override;
    void close_settings() override;
    void redraw() override { draw(); }
    // StatusObserver, any thread: queued for the window thread, never waits.
    void panel_status_changed(const PanelStatus& status) override;
    void link_status_changed(const LinkStatus& status) override;

    // Any thread: queues the message for the next refresh. Never waits on the window.
    void add_log(std::string_view message);
    // What the refresh timer does every REFRESH_MS: takes the queued messages into the log
    // and redraws.
    void refresh();

    void request_stop();
    // Saves where the window stands (a failure is a debug line).
    void save_window_positions();
    // The width of a text in the log's font, in pixels.
    int measure_log_text(std::string_view text) const;
    // The full text of the state under the point, or empty (the canvas shows it as a tooltip).
    std::string status_tip_at(double x, double y) const;
    // Tests: waits until the panel list asked for has been gathered and taken over.
    bool settle_panel_list(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The log file the program writes (empty: none); "Open log folder" shows its folder.
    void set_log_file(std::filesystem::path file) { log_file_ = std::move(file); }
    // What "Start with the system" switches; without one the item says it is not available.
    void set_autostart(std::unique_ptr<AutoStart> autostart);
    // Brings the window to the front, out of a minimised state (a second start asks).
    void raise_to_front();
    // As last read from the system (when set, and at each switch): a redraw reads nothing.
    bool autostart_enabled() const { return autostart_on_; }
    AddressEditor& address_editor() { return *address_editor_; }

    // What the window shows and holds, for tests and the screenshot tour.
    const CanvasScene& scene() const { return scene_; }
    const GuiState& state() const { return state_; }
    std::vector<std::string> log_lines() const { return log_lines_.lines(); }
    // The log's lines as wrapped to the log's width, the newest last.
    const std::vector<std::string>& wrapped_log_lines();
    QWidget& window();
    CanvasWidget& canvas() { return *canvas_; }
    bool destroyed() const { return destroyed_; }
    const WindowPlatform& platform() const { return platform_; }

private:
    // The canvas hands its pointer events to the handlers below.
    friend class CanvasWidget;

    std::string display_title() const;
    void toggle_mini_mode();
    void append_log(std::string_view message);
    void destroy_window();
    void apply_geometry(std::string_view geometry);
    // The borderless style for a client of this size, on the window or the widget about to
    // become it.
    void style_borderless(QWidget& window, QSize client, bool mini_mode);
    bool bridge_thread_ended() const;
    std::shared_ptr<CduLink> psx_sender() const;

    // Drawing.
    void draw();
    int visible_log_line_count() const;

    // Pointer handlers (the canvas widget calls these with canvas coordinates).
    void on_click(double x, double y);
    void on_double_click(double x, double y);
    void on_secondary_click(double x, double y);
    void on_release();
    void on_drag(double x, double y, QPointF screen_pos);
    void on_motion(double x, double y);
    void on_mousewheel(int delta);
    void scroll_log(int lines);

    // Commands.
    void select_cdu(char letter);
    void copy_log_to_clipboard();
    void toggle_debug();
    void show_about();
    void close_about();
    void show_settings();
    void open_log_folder();
    void toggle_autostart();
    // Esc: closes the device list, else the settings panel, the about box or the menu.
    void on_escape();
    // Checks the address typed into the settings panel; a good one is saved to [PSX] host
    // and port and handed to the link, which reconnects at once.
    void save_simulator_address();

    // Drawing parts (drawing.cpp, settings_panel.cpp).
    void draw_panel(double x1, double y1, double x2, double y2);
    void draw_button(const std::string& name, double x1, double y1, double x2, double y2,
                     const std::string& label, bool active = false);
    void draw_cdu_buttons(double margin, double top, double bottom, bool include_mode = true);
    void draw_header(double right);
    void draw_log(double margin, double right, double top, double bottom);
    void draw_menu(double right);
    void draw_about(double width, double height);
    void draw_mini(double width, double height);
    void draw_settings(double width, double height);
    void draw_status_strip(double margin, double right, double top);
    void draw_mini_status_marks();
    void take_panel_list(const PanelListView& view);
    void settings_click(double x, double y);
    void draw_address_fields(double width);

    Session& session_;
    BridgeRun bridge_run_;
    std::function<void()> on_destroyed_;
    std::unique_ptr<ShellWindow> root_;
    CanvasWidget* canvas_ = nullptr;  // owned by root_
    QTimer refresh_timer_;
    GuiState state_;
    CanvasScene scene_;
    LogLines log_lines_;
    BridgeThread bridge_thread_;
    bool destroyed_ = false;
    WindowPlatform platform_;
    std::optional<WindowIconHandles> window_icons_;  // Windows: the taskbar button's icons
    // The link last told to show the about overlay while the box is open.
    std::weak_ptr<CduLink> about_overlay_link_;
    std::filesystem::path log_file_;
    std::unique_ptr<AutoStart> autostart_;
    bool autostart_on_ = false;
    std::unique_ptr<AddressEditor> address_editor_;
    // Window thread: the settings panel was opened and its address fields wait for the
    // file's values from the next panel-list gathering.
    bool address_load_pending_ = false;

    mutable std::mutex queue_lock_;
    std::deque<std::string> log_queue_;  // guarded by queue_lock_

    mutable std::mutex sender_lock_;
    std::shared_ptr<CduLink> psx_sender_;  // guarded by sender_lock_

    // Declared after root_: stopped (and its thread joined) before the window goes, so no
    // result is queued to a window being destroyed.
    std::unique_ptr<PanelListWatch> panel_list_watch_;
};

}  // namespace torvane
