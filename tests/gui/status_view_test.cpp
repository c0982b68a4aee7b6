// SPDX-License-Identifier: MIT
// The panel's and the simulator's states in the real window: handed in from other threads
// as queued calls, shown as a strip on the log panel's top edge in full mode and as two
// marks with tooltips in mini mode; and the settings panel drawn from its gathered model,
// so that no drawing scans USB, tries a lock or reads the settings file on the window thread.
#include <QHelpEvent>
#include <QToolTip>

#include <mutex>
#include <thread>

#include "app/panel_choice/panel_claim.hpp"
#include "app/panel_choice/panel_lock.hpp"
#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

// The words whole, or cut with an ellipsis where the line ends (how much fits depends on
// the system's font).
bool shows(const std::string& shown, const std::string& words) {
    if (shown == words) return true;
    const std::string ellipsis = "\u2026";
    if (shown.size() <= ellipsis.size() + 8 || shown.compare(shown.size() - 3, 3, ellipsis) != 0) return false;
    return words.rfind(shown.substr(0, shown.size() - 3), 0) == 0;
}

class StatusViewTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        write_ini("[FMC]\nPID = BB37\nDID = 33BB\n");
        make_gui();
    }
    // Both states from a thread of their own, as the bridge and the link hand them over.
    void publish_elsewhere(const PanelStatus& panel, const LinkStatus& link) {
        std::thread([&] {
            gui().panel_status_changed(panel);
            gui().link_status_changed(link);
        }).join();
    }
    // The strip's panel text (first) or simulator text (second).
    std::optional<TextItem> strip_text(bool simulator) {
        std::vector<TextItem> found;
        for (const TextItem& t : scene().texts())
            if (t.y == 58 && t.font == CanvasFont{"Helvetica", 9, false}) found.push_back(t);
        if (found.size() != 2) return std::nullopt;
        return found[simulator ? 1 : 0];
    }
    // The strip's marks: the panel's at x 28, the simulator's just before its text.
    std::optional<RectItem> strip_mark(bool simulator) {
        const auto text = strip_text(simulator);
        if (!text) return std::nullopt;
        return rect_at(Rect{text->x - 12, 54.5, text->x - 5, 61.5});
    }
    std::optional<RectItem> rect_at(const Rect& where) {
        for (const RectItem& r : scene().rects())
            if (r.rect == where) return r;
        return std::nullopt;
    }
    // The tooltip Qt shows for a pointer resting at the point, through a real help event.
    std::string tooltip_at(double x, double y) {
        // A tooltip lingers for a moment after it is hidden; let the last one go first.
        QToolTip::hideText();
        pump_until([] { return !QToolTip::isVisible(); }, std::chrono::seconds(2));
        QHelpEvent event(QEvent::ToolTip, QPoint(int(x), int(y)), canvas().mapToGlobal(QPoint(int(x), int(y))));
        QApplication::sendEvent(&canvas(), &event);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    }
};

TEST_F(StatusViewTest, StatesFromOtherThreadsShowInTheStripOnceTheWindowThreadTakesThem) {
    struct Case {
        PanelStatus panel;
        LinkStatus link;
        const char* panel_colour;
        const char* link_colour;
    };
    const Case cases[] = {
        {{PanelState::Connected, "PFP7 CPT"}, {LinkState::Connecting, "127.0.0.1:10747", ""}, "#2F7D4A", "#D9A21B"},
        {{PanelState::Connected, "PFP7 CPT"}, {LinkState::Connected, "127.0.0.1:10747", ""}, "#2F7D4A", "#2F7D4A"},
        {{PanelState::InUse, "MCDU OBS"}, {LinkState::Lost, "10.0.0.9:10747", ""}, "#C8321E", "#C8321E"},
        {{PanelState::Waiting, ""}, {LinkState::Idle, "", ""}, "#D9A21B", "#8E8E8E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(panel_status_text(c.panel) + " / " + link_status_text(c.link));
        const PanelStatus panel_before = gui().status_view().panel_status();
        const LinkStatus link_before = gui().status_view().link_status();
        publish_elsewhere(c.panel, c.link);
        // Nothing of the window was touched by the other thread: the change waits for the
        // window thread's event loop.
        EXPECT_EQ(gui().status_view().panel_status(), panel_before);
        EXPECT_EQ(gui().status_view().link_status(), link_before);
        ASSERT_TRUE(pump_until([&] { return gui().status_view().panel_status() == c.panel && gui().status_view().link_status() == c.link; }));
        const auto panel_text = strip_text(false);
        const auto link_text = strip_text(true);
        ASSERT_TRUE(panel_text && link_text);
        EXPECT_PRED2(shows, panel_text->text, panel_status_words(c.panel));
        EXPECT_EQ(panel_text->x, 40);
        EXPECT_PRED2(shows, link_text->text, "PSX " + link_status_words(c.link));
        if (c.panel.state == PanelState::Connected && c.link.state == LinkState::Connected) {
            // The everyday line fits whole.
            EXPECT_EQ(panel_text->text, "PFP7 CPT, connected");
            EXPECT_EQ(link_text->text, "PSX 127.0.0.1:10747: connected");
        }
        EXPECT_GT(link_text->x, 40 + canvas().text_width(panel_text->font, panel_text->text));
        EXPECT_LE(link_text->x + canvas().text_width(link_text->font, link_text->text), 432);
        const auto panel_mark = strip_mark(false);
        const auto link_mark = strip_mark(true);
        ASSERT_TRUE(panel_mark && link_mark);
        EXPECT_EQ(panel_mark->rect.x1, 28);
        EXPECT_EQ(panel_mark->fill, c.panel_colour);
        EXPECT_EQ(link_mark->fill, c.link_colour);
        // The strip keeps to the log panel's top margin: the log's own layout is unchanged.
        EXPECT_EQ(*gui().log_view().track(), (Rect{426, 67, 436, 298}));
        EXPECT_EQ(tooltip_at(30, 58), panel_status_text(c.panel));
        EXPECT_EQ(tooltip_at(link_text->x + 2, 58), link_status_text(c.link));
    }
}

TEST_F(StatusViewTest, ALongReasonIsCutAtTheRightEdgeAndTheTooltipHasAllOfIt) {
    const LinkStatus link{LinkState::NotAnswering, "simulator-computer.cockpit.example:10747",
                          "connect to simulator-computer.cockpit.example:10747 failed: Connection refused"};
    publish_elsewhere(PanelStatus{PanelState::Connected, "PFP7 CPT"}, link);
    ASSERT_TRUE(pump_until([&] { return gui().status_view().link_status() == link; }));
    const auto shown = strip_text(true);
    ASSERT_TRUE(shown);
    EXPECT_LE(shown->x + canvas().text_width(shown->font, shown->text), 432);
    EXPECT_EQ(shown->text.rfind("\u2026"), shown->text.size() - 3);
    const std::string whole = "PSX " + link_status_words(link);
    EXPECT_EQ(whole.rfind(shown->text.substr(0, shown->text.size() - 3), 0), 0u);
    EXPECT_EQ(tooltip_at(420, 58), link_status_text(link));
    EXPECT_EQ(tooltip_at(45, 58), "Panel: PFP7 CPT, connected");
    EXPECT_EQ(tooltip_at(100, 150), "");  // over the log: no tooltip
}

TEST_F(StatusViewTest, MiniModeShowsTwoColouredMarksWithTheTextsAsTooltips) {
    const PanelStatus panel{PanelState::Connected, "PFP7 CPT"};
    const LinkStatus link{LinkState::NotAnswering, "127.0.0.1:10747", "Connection refused"};
    publish_elsewhere(panel, link);
    ASSERT_TRUE(pump_until([&] { return gui().status_view().link_status() == link; }));
    toggle_mini_mode();
    const auto panel_mark = rect_at(Rect{151, 12, 158, 19});
    const auto link_mark = rect_at(Rect{151, 33, 158, 40});
    ASSERT_TRUE(panel_mark && link_mark);
    EXPECT_EQ(panel_mark->fill, "#3FD15A");
    EXPECT_EQ(link_mark->fill, "#C8321E");
    EXPECT_FALSE(strip_text(false));  // no strip in mini mode
    EXPECT_EQ(tooltip_at(154, 15), "Panel: PFP7 CPT, connected");
    EXPECT_EQ(tooltip_at(154, 40), "Simulator 127.0.0.1:10747: not answering (Connection refused)");
    EXPECT_EQ(tooltip_at(80, 20), "");  // the C button
    // A change while in mini mode recolours the mark.
    publish_elsewhere(panel, LinkStatus{LinkState::Connected, "127.0.0.1:10747", ""});
    ASSERT_TRUE(pump_until([&] { return gui().status_view().link_status().state == LinkState::Connected; }));
    EXPECT_EQ(rect_at(Rect{151, 33, 158, 40})->fill, "#3FD15A");
}

// Forwards to the fixture's bus and notes the thread of every enumeration.
class ThreadNotingBackend : public HidBackend {
public:
    explicit ThreadNotingBackend(HidBackend& inner) : inner_(inner) {}
    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id, std::uint16_t product_id) override {
        {
            std::lock_guard lk(m_);
            threads_.push_back(std::this_thread::get_id());
        }
        return inner_.enumerate(vendor_id, product_id);
    }
    std::shared_ptr<HidDevice> open_path(const std::string& path) override { return inner_.open_path(path); }
    std::vector<std::thread::id> threads() {
        std::lock_guard lk(m_);
        return threads_;
    }

private:
    HidBackend& inner_;
    std::mutex m_;
    std::vector<std::thread::id> threads_;
};

TEST_F(StatusViewTest, TheWindowThreadNeitherScansNorReadsTheSettingsFileToDraw) {
    ThreadNotingBackend noting(hid_);
    // The window and its session go before the backend they scan, however the test ends.
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } drop_window{[this] {
        if (session_) session_->window.store(nullptr);
        gui_.reset();
        session_.reset();
    }};
    // A window whose session scans through the noting backend.
    gui_.reset();
    session_ = make_session(noting);
    make_gui();
    hid_.plug(0xBB37);
    click(436, 25);   // menu
    click(300, 117);  // Settings: a fresh scan, away from this thread
    click(200, 111);  // the list
    ASSERT_TRUE(gui().settings().device_list_open());
    EXPECT_TRUE(scene().find_text("Connected"));
    EXPECT_EQ(scene().find_text("PFP7 Captain")->font.size, 10);  // the field

    // The settings file now names another panel, and the scan cache is stale: drawings
    // show what was gathered, and neither read the file nor scan.
    write_ini("[FMC]\nPID = BB3A\nDID = 32BB\n");
    session_->usb_scan.forget();
    for (int i = 0; i < 10; ++i) gui().redraw();
    std::optional<TextItem> field;
    for (const TextItem& t : scene().texts())
        if (t.y == 111 && t.font.size == 10) field = t;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text, "PFP7 Captain");

    // The open panel asks for a new gathering at the pace of the scan cache (3 s of
    // refreshes); that one brings the file's panel.
    for (int i = 0; i < 20; ++i) refresh();
    ASSERT_TRUE(gui().settle_panel_list());
    field.reset();
    for (const TextItem& t : scene().texts())
        if (t.y == 111 && t.font.size == 10) field = t;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text, "MCDU Observer");

    const auto threads = noting.threads();
    EXPECT_GE(threads.size(), 2u);  // the forced scan at the opening and the stale cache's
    for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id()) << "a scan on the window thread";
}

TEST_F(StatusViewTest, TheSupervisorReportsAPanelWaitedFor) {
    start_bridge_thread(gui(), fake_run_);
    const PanelStatus waiting{PanelState::Waiting, "PFP7 CPT"};
    ASSERT_TRUE(pump_until([&] { return gui().status_view().panel_status() == waiting; }));
    EXPECT_PRED2(shows, strip_text(false)->text, "waiting for PFP7 CPT");
}

TEST_F(StatusViewTest, TheSupervisorReportsAPanelInUseElsewhere) {
    hid_.plug(0xBB37);
    const auto other_program = PanelLock::try_take(session_->lock_folder(), "path:" + hid_.enumerate(0x4098, 0xBB37).at(0).path);
    ASSERT_NE(other_program, nullptr);
    session_->usb_scan.forget();
    start_bridge_thread(gui(), fake_run_);
    const PanelStatus in_use{PanelState::InUse, "PFP7 CPT"};
    ASSERT_TRUE(pump_until([&] { return gui().status_view().panel_status() == in_use; }));
    EXPECT_PRED2(shows, strip_text(false)->text, "PFP7 CPT, in use by another program");
    EXPECT_EQ(runs_, 0);
}

}  // namespace
}  // namespace torvane::testing
