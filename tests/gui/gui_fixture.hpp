// SPDX-License-Identifier: MIT
#pragma once
// A real status window on Qt's offscreen platform, with a temporary settings file, an
// in-memory USB bus and a stand-in bridge run, plus helpers that drive it with real
// pointer events.

#include <QApplication>
#include <QPointF>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/supervisor/supervisor.hpp"
#include "core/device_identity.hpp"
#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/canvas_widget.hpp"
#include "memory_panel.hpp"
#include "run_stop.hpp"

namespace torvane::testing {

QApplication& gui_app();

// Records what the window asks of the simulator link; a CDU switch changes the runtime
// configuration of the fixture's session of the moment, as the real link does.
class RecordingLink : public PsxSenderPort {
public:
    explicit RecordingLink(const std::unique_ptr<Session>& session) : session_(session) {}
    bool set_active_cdu(std::string_view cdu) override {
        calls.push_back("set_active_cdu " + std::string(cdu));
        const bool ok = session_->runtime_config.set_active_cdu(cdu);
        return ok && accept;
    }
    void show_about_overlay() override { calls.push_back("show_about_overlay"); }
    void hide_about_overlay() override { calls.push_back("hide_about_overlay"); }
    std::vector<std::string> calls;
    bool accept = true;

private:
    const std::unique_ptr<Session>& session_;
};

class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stand-in bridge run: counts itself and lasts until its stop token is raised, or
    // returns at once when run_returns_at_once is set.
    void make_gui(WindowPlatform platform = this_window_platform());
    BridgeGui& gui() { return *gui_; }
    const CanvasScene& scene() { return gui_->scene(); }
    const FrameState& state() { return gui_->state(); }
    // The buttons of the last drawing (the CDU letters, MODE, QUIT), in drawing order.
    std::vector<std::pair<std::string, Rect>> button_bounds();
    // The device list's rows of the last drawing, with the choice each stands for.
    std::vector<std::pair<const DeviceChoice*, Rect>> device_choice_bounds();
    CanvasWidget& canvas() { return gui_->canvas(); }

    void write_ini(const std::string& text);
    std::string read_ini() const;

    // Pointer events on the canvas, in canvas coordinates.
    void press(double x, double y, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
    void release(double x, double y, Qt::MouseButton button = Qt::LeftButton);
    // A press and a release, then the window takes over what the press had gathered.
    void click(double x, double y, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
    // A quick pair of presses through the window system, so Qt itself makes the double press.
    void double_click(double x, double y);
    void move_to(double x, double y);
    void wheel(int delta, double x = 200, double y = 200);

    // What a user does to reach a part of the window, through the same events.
    // The middle of the button drawn under that name ("MODE", "QUIT", "L", ...), and a click
    // there.
    std::optional<QPointF> button_centre(const std::string& name);
    void click_button(const std::string& name);
    // The Mini button in full mode; a secondary click on the mini window.
    void toggle_mini_mode();
    // Opens the menu (unless it is open) and clicks its row (MenuRow).
    enum class MenuRow { copy_log, debug_logging, settings, open_log_folder, start_with_system, mini_on_top, about };
    void choose_from_menu(MenuRow row);
    // Scrolls the log by `lines` (negative: toward older lines) with the mouse's back and
    // forward buttons, a line a press, until it moves no further.
    void scroll_log(int lines);

    // Messages into the window as the status log delivers them, then one refresh.
    void add_messages(int count, const std::string& prefix = "message ");
    void refresh() { gui_->refresh(); }
    // Processes events until pred holds or the time-out passes; returns pred().
    bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    std::vector<std::string> shown_log_lines();
    std::optional<RectItem> thumb_item();
    void resize_window(int w, int h);

    std::filesystem::path dir_;
    MemoryHidBackend hid_;
    // The window's session, on hid_; a test that needs a fresh one makes a new window with it.
    std::unique_ptr<Session> session_;
    std::shared_ptr<RecordingLink> link_ = std::make_shared<RecordingLink>(session_);
    std::atomic<int> runs_{0};
    std::atomic<bool> run_returns_at_once_{false};
    // While set, a run that saw its stop keeps going until release_run_ is raised, as a
    // real run does while it shuts the panel and the simulator link down.
    std::atomic<bool> hold_run_end_{false};
    Event release_run_;
    BridgeRun fake_run_;
    // A session of this test: its panels on backend, its settings file and its locks in
    // the test's folder.
    std::unique_ptr<Session> make_session(HidBackend& backend);
    std::unique_ptr<BridgeGui> gui_;
    std::vector<std::string> logged_;
};

}  // namespace torvane::testing
