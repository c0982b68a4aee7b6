// SPDX-License-Identifier: MIT
#pragma once
// BridgeGui: the status window. One borderless top-level window whose only content is the
// canvas widget. The window holds its frame (full or mini, its places, stopping and
// closing) and composes the views that draw into the canvas: the header, the status line,
// the log, the button row, the menu, the about box, the settings panel and the mini window.
// Each drawing pass rebuilds the canvas items and the named places of the drawing; a press
// runs what this window maps the topmost place's name to.
//
// Threads: everything runs on the window thread (the program's main thread) except
// add_log (any thread; the log view queues it) and set_psx_sender (the bridge thread;
// psx_sender_ under sender_lock_, and what a new link must show is decided on the window
// thread through a queued call). The panel's and the simulator's states and the settings
// panel's panel list come from other threads only as queued calls that update the views on
// the window thread; a drawing reads those and never a file, a lock or a USB scan.

#include <QPointF>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/autostart/autostart.hpp"
#include "app/supervisor/supervisor.hpp"
#include "core/bridge_status.hpp"
#include "core/psx_sender_port.hpp"
#include "core/thread_annotations.hpp"
#include "gui/about_box.hpp"
#include "gui/button_row.hpp"
#include "gui/canvas_items.hpp"
#include "gui/header_view.hpp"
#include "gui/hit_regions.hpp"
#include "gui/log_view.hpp"
#include "gui/menu_view.hpp"
#include "gui/mini_window.hpp"
#include "gui/settings_panel.hpp"
#include "gui/status_view.hpp"
#include "gui/win32_borderless_style.hpp"
#include "gui/window_look.hpp"
#include "gui/window_platform.hpp"

namespace torvane {

class CanvasWidget;
class ShellWindow;


// The window itself, window thread only: stopping and closing, its two modes and their
// places, and a drag that moves it.
struct FrameState {
    bool stopping = false;
    bool close_when_stopped = false;
    bool mini_mode = false;
    std::string full_geometry;
    std::optional<std::string> mini_geometry;
    std::optional<QPointF> mini_drag_anchor;
    std::optional<QPointF> full_drag_anchor;
    // This drag moves the window itself: the window system would not take it.
    bool drag_moves_window_itself = false;
};

class BridgeGui : public SupervisedWindow, public WindowLook {
public:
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
    void set_psx_sender(std::shared_ptr<PsxSenderPort> link) override EXCLUDES(sender_lock_);
    BridgeThread& bridge_thread() override { return bridge_thread_; }
    void update_title() override;
    void close_settings() override { settings_->close(); }
    void redraw() override { draw(); }
    // StatusObserver, any thread: queued for the window thread, never waits.
    void panel_status_changed(const PanelStatus& status) override;
    void link_status_changed(const LinkStatus& status) override;

    // Any thread: queues the message for the next refresh. Never waits on the window.
    void add_log(std::string_view message) { log_.add(message); }
    // What the refresh timer does every REFRESH_MS: takes the queued messages into the log
    // and redraws.
    void refresh();

    void request_stop();
    // Saves where the window stands (a failure is a debug line).
    void save_window_positions();
    // The full text of the state under the point, or empty (the canvas shows it as a tooltip).
    std::string status_tip_at(double x, double y) const { return status_.tip_at(x, y); }
    // Tests: waits until the panel list asked for has been gathered and taken over.
    bool settle_panel_list(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The log file the program writes (empty: none), for the menu's "Open log folder".
    void set_log_file(std::filesystem::path file) { menu_.set_log_file(std::move(file)); }
    // What the menu's "Start with the system" switches; without one it is not available.
    void set_autostart(std::unique_ptr<AutoStart> autostart) { menu_.set_autostart(std::move(autostart)); }
    // Brings the window to the front, out of a minimised state (a second start asks).
    void raise_to_front();

    // What the window shows and holds, for tests and the screenshot tour.
    const CanvasScene& scene() const { return scene_; }
    const FrameState& state() const { return frame_; }
    const HitRegions& regions() const { return regions_; }
    const RegionActions& actions() const { return actions_; }
    LogView& log_view() { return log_; }
    const StatusView& status_view() const { return status_; }
    const MenuView& menu() const { return menu_; }
    const AboutBox& about() const { return about_; }
    SettingsPanel& settings() { return *settings_; }
    QWidget& window();
    CanvasWidget& canvas() { return *canvas_; }
    bool destroyed() const { return destroyed_; }
    const WindowPlatform& platform() const { return platform_; }

private:
    // The canvas hands its pointer events to the handlers below.
    friend class CanvasWidget;

    std::string display_title() const;
    bool bridge_thread_ended() const;
    std::shared_ptr<PsxSenderPort> psx_sender() const EXCLUDES(sender_lock_);
    void destroy_window();
    // The settings panel on the canvas, its gathered panel lists queued to this thread.
    std::unique_ptr<SettingsPanel> make_settings_panel();
    void draw();
    int measure(const CanvasFont& font, std::string_view text) const;

    // The frame (window_frame.cpp).
    void apply_geometry(std::string_view geometry);
    // The borderless style for a client of this size, on the window or the widget about to
    // become it.
    void style_borderless(QWidget& window, QSize client, bool mini_mode);
    void toggle_mini_mode();
    // A change of the session's settings, on the window thread: the mini window's place
    // above the others follows it at once; everything else is drawn from the settings.
    void settings_changed(SettingsChange change);
    void move_with_drag(std::optional<QPointF>& anchor, QPointF screen_pos);

    // Pointer handlers (the canvas widget calls these with canvas coordinates) and what a
    // press on each named place does (pointer.cpp).
    void map_region_actions();
    void on_click(double x, double y);
    void on_double_click(double x, double y);
    void on_secondary_click(double x, double y);
    void on_release();
    void on_drag(double x, double y, QPointF screen_pos);
    void on_motion(double x, double y);
    void on_mousewheel(int delta);
    void scroll_log(int lines);
    // Esc: closes the device list, else the settings panel, the about box or the menu.
    void on_escape();

    // Commands.
    void select_cdu(char letter);
    void quit_or_close();
    void run_menu_row(std::size_t row);
    void show_about();
    void close_about();

    Session& session_;
    BridgeRun bridge_run_;
    std::function<void()> on_destroyed_;
    std::unique_ptr<ShellWindow> root_;
    CanvasWidget* canvas_ = nullptr;  // owned by root_
    QTimer refresh_timer_;
    FrameState frame_;
    CanvasScene scene_;
    HitRegions regions_;
    RegionActions actions_;
    HeaderView header_;
    StatusView status_;
    LogView log_;
    ButtonRow buttons_;
    MenuView menu_;
    AboutBox about_;
    MiniWindow mini_;
    BridgeThread bridge_thread_;
    bool destroyed_ = false;
    WindowPlatform platform_;
    std::optional<WindowIconHandles> window_icons_;  // Windows: the taskbar button's icons

    mutable Mutex sender_lock_;
    std::shared_ptr<PsxSenderPort> psx_sender_ GUARDED_BY(sender_lock_);

    // Declared after root_: its panel-list watch is stopped (and its thread joined) before
    // the window goes, so no result is queued to a window being destroyed.
    std::unique_ptr<SettingsPanel> settings_;
    SettingsModel::Subscription settings_changes_;
};

}  // namespace torvane
