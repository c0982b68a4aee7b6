// SPDX-License-Identifier: MIT
// The screenshot walk: real mouse events on the canvas, then a grab of the window.
#include "screenshot_tour.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "core/bridge_status.hpp"
#include "core/status_log.hpp"
#include "gui/bridge_gui.hpp"
#include "gui/canvas_widget.hpp"

namespace torvane {

namespace {

void click(QWidget& w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF global = w.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}

struct Tour {
    BridgeGui& gui;
    QString dir;
    std::vector<std::function<void()>> steps;
    std::size_t next = 0;

    // States as the bridge hands them over, taken in at once so the live bridge's own
    // reports cannot come between them and the picture.
    void show_states(const PanelStatus& panel, const LinkStatus& link) {
        gui.panel_status_changed(panel);
        gui.link_status_changed(link);
        QCoreApplication::sendPostedEvents(&gui.window(), QEvent::MetaCall);
    }
    void shoot(const char* name) {
        const QString path = QDir(dir).filePath(QString(name) + ".png");
        if (!gui.window().grab().save(path)) gui.session().status.log("[GUI] could not save " + path.toStdString());
    }
    void run_next(const std::shared_ptr<Tour>& self) {
        if (gui.destroyed() || next >= steps.size()) return;
        steps[next++]();
        QTimer::singleShot(600, &gui.window(), [self] { self->run_next(self); });
    }
};

}  // namespace

void start_screenshot_tour(BridgeGui& gui, const QString& dir) {
    auto tour = std::make_shared<Tour>(Tour{gui, dir, {}, 0});
    QWidget& canvas = gui.canvas();
    const double right = gui.window().width() - 16;
    tour->steps = {
        [tour] { tour->shoot("full"); },
        [&canvas, right] { click(canvas, QPointF(right - 8, 25)); },  // the menu glyph
        [tour] { tour->shoot("menu"); },
        [&canvas, right] { click(canvas, QPointF(right - 100, 117)); },  // "Settings"
        [&canvas] { click(canvas, QPointF(200, 111)); },                 // the device field
        [tour] { tour->shoot("settings"); },
        [&canvas] { click(canvas, QPointF(20, 350)); },   // outside the panel: closes it
        [&canvas] { click(canvas, QPointF(300, 334)); },  // "Mini"
        [tour] { tour->shoot("mini"); },
        [tour] {
            tour->show_states({PanelState::Connected, "PFP7 CPT"}, {LinkState::NotAnswering, "192.168.1.20:10747",
                                                                     "Connection refused"});
            tour->shoot("mini_status");
        },
        [&canvas] { click(canvas, QPointF(80, 26), Qt::RightButton); },  // back to full mode
        [tour] {
            tour->show_states({PanelState::Connected, "PFP7 CPT"}, {LinkState::Connected, "127.0.0.1:10747", ""});
            tour->shoot("status_connected");
        },
        [tour] {
            tour->show_states({PanelState::InUse, "MCDU FO"},
                              {LinkState::NotAnswering, "192.168.1.20:10747", "Connection refused"});
            tour->shoot("status_problem");
        },
        [tour] { tour->gui.request_stop(); },
    };
    // Time for the bridge thread to start and log what it sees.
    QTimer::singleShot(2500, &gui.window(), [tour] { tour->run_next(tour); });
}

}  // namespace torvane
