// SPDX-License-Identifier: MIT
// Paints exactly the recorded canvas items and turns Qt's pointer events into the window's
// pointer handlers.
#include "gui/canvas_widget.hpp"

#include <QCloseEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "gui/bridge_gui.hpp"
#include "gui/press_kind.hpp"
#include "gui/window_style.hpp"

namespace torvane {

namespace {

QColor colour(const std::string& hex) { return QColor(QString::fromStdString(hex)); }

}  // namespace

// Mouse tracking delivers moves with no button held, which become on_motion. The opaque flag holds
// because paintEvent fills the whole rect. NoFocus leaves keys to ShellWindow.
CanvasWidget::CanvasWidget(BridgeGui& gui, QWidget* parent) : QWidget(parent), gui_(gui) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

// The first request for a font builds it and stores it in fonts_; later requests return the stored
// one. The log family gets a typewriter style hint so that any fallback is also monospace.
const QFont& CanvasWidget::font_for(const CanvasFont& wanted) const {
    auto it = fonts_.find(wanted);
    if (it != fonts_.end()) return it->second;
    QFont font(QString::fromStdString(wanted.family));
    font.setStyleHint(wanted.family == LOG_FONT_FAMILY ? QFont::TypeWriter : QFont::SansSerif);
    font.setPointSize(wanted.size);
    font.setBold(wanted.bold);
    return fonts_.emplace(wanted, font).first->second;
}

int CanvasWidget::text_width(const CanvasFont& wanted, std::string_view text) const {
    // QFontMetrics takes a non-const paint device, hence the const_cast.
    const QFontMetrics metrics(font_for(wanted), const_cast<CanvasWidget*>(this));
    return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// The window is asked for a status tip at the pointer. An empty tip hides any shown tip and
// ignores the event. Either way the event counts as handled.
bool CanvasWidget::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::string tip = gui_.status_tip_at(help->pos().x(), help->pos().y());
    if (tip.empty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
    }
    return true;
}

// The background is filled first, then each item is painted in order, so later items cover earlier
// ones.
void CanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CanvasScene& scene = gui_.scene();
    p.fillRect(rect(), colour(scene.background));
    for (const CanvasItem& item : scene.items) {
        if (const auto* r = std::get_if<RectItem>(&item)) {
            const QRectF area(r->rect.x1, r->rect.y1, r->rect.x2 - r->rect.x1, r->rect.y2 - r->rect.y1);
            if (!r->fill.empty()) p.fillRect(area, colour(r->fill));
            // The outline is drawn only when it has both a positive width and a colour.
            if (r->width > 0 && !r->outline.empty()) {
                p.setPen(QPen(colour(r->outline), r->width));
                p.setBrush(Qt::NoBrush);
                p.drawRect(area);
            }
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            p.setPen(QPen(colour(l->colour), l->width));
            p.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
        } else if (const auto* t = std::get_if<TextItem>(&item)) {
            const QFont& font = font_for(t->font);
            const QFontMetricsF m(font, this);
            const QString text = QString::fromStdString(t->text);
            const double w = m.horizontalAdvance(text);
            const double h = m.ascent() + m.descent();
            // y is the vertical middle of the text except for NorthWest, where it is the top. For
            // example, a Center anchor at x 100 with a width of 40 starts at 80. The baseline is
            // top plus ascent.
            double left = t->x, top = t->y - h / 2;
            switch (t->anchor) {
                case Anchor::West: break;
                case Anchor::East: left = t->x - w; break;
                case Anchor::Center: left = t->x - w / 2; break;
                case Anchor::NorthWest: top = t->y; break;
            }
            p.setFont(font);
            p.setPen(colour(t->fill));
            p.drawText(QPointF(left, top + m.ascent()), text);
        }
    }
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // classify_press decides from the button, the modifiers and the platform's secondary-click
    // modifier; Older and Newer scroll the log one step.
    switch (classify_press(event->button(), event->modifiers(), gui_.platform().secondary_click_modifier)) {
        case PressKind::Primary: gui_.on_click(pos.x(), pos.y()); break;
        case PressKind::Secondary: gui_.on_secondary_click(pos.x(), pos.y()); break;
        case PressKind::Older: gui_.scroll_log(-1); break;
        case PressKind::Newer: gui_.scroll_log(+1); break;
        case PressKind::Other: break;
    }
    event->accept();
}

// Qt delivers the second press of a quick pair only as this event.
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    switch (classify_press(event->button(), event->modifiers(), gui_.platform().secondary_click_modifier)) {
        case PressKind::Primary: gui_.on_double_click(pos.x(), pos.y()); break;
        case PressKind::Secondary: gui_.on_secondary_click(pos.x(), pos.y()); break;
        case PressKind::Older: gui_.scroll_log(-1); break;
        case PressKind::Newer: gui_.scroll_log(+1); break;
        case PressKind::Other: break;
    }
    event->accept();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Only left-button releases reach the window.
    if (event->button() == Qt::LeftButton) gui_.on_release();
    event->accept();
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // With the left button held, a move is a drag and also carries the global position; otherwise
    // it is plain motion.
    if (event->buttons().testFlag(Qt::LeftButton))
        gui_.on_drag(pos.x(), pos.y(), event->globalPosition());
    else
        gui_.on_motion(pos.x(), pos.y());
    event->accept();
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    // Horizontal turns and a touchpad's begin/end notices carry no vertical turn.
    if (const int delta = event->angleDelta().y(); delta != 0) gui_.on_mousewheel(delta);
    event->accept();
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // draw repaints only if the new scene differs, so a resize that changes nothing visible costs
    // no repaint.
    gui_.draw();
}

ShellWindow::ShellWindow(std::function<void()> on_close_request, std::function<void()> on_escape)
    : QWidget(nullptr), on_close_request_(std::move(on_close_request)), on_escape_(std::move(on_escape)) {}

// The canvas takes no keys, so every key of the window arrives here.
void ShellWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && on_escape_) {
        on_escape_();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// closing_for_good is set by destroy_window and by BridgeGui's destructor. Any other close is
// refused and turned into a stop request.
void ShellWindow::closeEvent(QCloseEvent* event) {
    if (closing_for_good) {
        event->accept();
        return;
    }
    // The window goes away only once the bridge has ended.
    event->ignore();
    if (on_close_request_) on_close_request_();
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // This keeps the canvas covering the whole window after every resize.
    if (canvas) canvas->setGeometry(rect());
}

}  // namespace torvane
