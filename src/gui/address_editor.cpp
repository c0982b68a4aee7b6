// SPDX-License-Identifier: MIT
#include "gui/address_editor.hpp"

#include <QFont>
#include <cmath>

#include "gui/fonts.hpp"

namespace torvane {

namespace {

// The field is a child of canvas, so Qt deletes it together with the canvas. It stays hidden until
// place_field gives it a rectangle.
QLineEdit* make_field(QWidget& canvas, const std::function<void()>& on_enter, int max_length) {
    auto* edit = new QLineEdit(&canvas);
    edit->setMaxLength(max_length);
    edit->setFrame(false);
    // White with the panel's border, as the device field beside it is drawn.
    edit->setStyleSheet("QLineEdit { background: #FFFFFF; color: #000000; border: 1px solid #B39C82; "
                        "padding-left: 6px; }");
    QFont font(UI_FONT_FAMILY);
    font.setPointSize(10);
    edit->setFont(font);
    edit->hide();
    // on_enter is copied into the lambda, and the connection's context is edit, so it ends when
    // the field is deleted.
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [on_enter] { on_enter(); });
    return edit;
}

// A missing rectangle hides the field. The corners are inclusive, hence the +1: x1 10 and x2 109
// give a width of 100.
void place_field(QLineEdit* edit, const std::optional<Rect>& where) {
    if (!edit) return;
    if (!where) {
        edit->hide();
        return;
    }
    edit->setGeometry(static_cast<int>(std::lround(where->x1)), static_cast<int>(std::lround(where->y1)),
                      static_cast<int>(std::lround(where->x2 - where->x1)) + 1,
                      static_cast<int>(std::lround(where->y2 - where->y1)) + 1);
    edit->show();
}

}  // namespace

AddressEditor::AddressEditor(QWidget& canvas, std::function<void()> on_enter)
    : host_(make_field(canvas, on_enter, 253)), port_(make_field(canvas, on_enter, 5)) {}

void AddressEditor::load(const std::string& host, int port) {
    if (host_) host_->setText(QString::fromStdString(host));
    if (port_) port_->setText(QString::number(port));
}

void AddressEditor::place(const std::optional<Rect>& host_field, const std::optional<Rect>& port_field) {
    place_field(host_, host_field);
    place_field(port_, port_field);
}

// An absent field reads as an empty string, so callers need no null check.
std::string AddressEditor::host_text() const { return host_ ? host_->text().toStdString() : std::string(); }
std::string AddressEditor::port_text() const { return port_ ? port_->text().toStdString() : std::string(); }

}  // namespace torvane
