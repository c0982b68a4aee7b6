// SPDX-License-Identifier: MIT
#pragma once
// The two widgets of the status window: the top-level shell (turns the window manager's
// close request into a stop request) and the canvas that fills it, paints the recorded
// items and hands pointer events to BridgeGui. Window thread only.

#include <QFont>
#include <QWidget>
#include <functional>
#include <map>

#include "gui/canvas_items.hpp"

namespace torvane {

class BridgeGui;

class CanvasWidget : public QWidget {
public:
    CanvasWidget(BridgeGui& gui, QWidget* parent);

    // The Qt font of a recorded font; a family the system lacks falls back to a font of the
    // same kind (sans serif, or monospace for the log font).
    const QFont& font_for(const CanvasFont& wanted) const;
    int text_width(const CanvasFont& wanted, std::string_view text) const;

protected:
    bool event(QEvent* event) override;  // tooltips: the full text of a state under the pointer
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BridgeGui& gui_;
    mutable std::map<CanvasFont, QFont> fonts_;
};

class ShellWindow : public QWidget {
public:
    // on_escape: the Esc key anywhere in the window.
    ShellWindow(std::function<void()> on_close_request, std::function<void()> on_escape = {});
    CanvasWidget* canvas = nullptr;
    // Set just before the window is destroyed for good.
    bool closing_for_good = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> on_close_request_;
    std::function<void()> on_escape_;
};

}  // namespace torvane
