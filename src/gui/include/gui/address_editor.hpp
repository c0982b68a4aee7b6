// SPDX-License-Identifier: MIT
#pragma once
// The settings panel's two text fields for the simulator's address (host and port): real
// line edits laid over the canvas where each drawing pass places them, so typing, the
// cursor, selection and paste work as everywhere else on the system. Enter in either field
// saves. Window thread only.

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "gui/canvas_items.hpp"

namespace torvane {

class AddressEditor {
public:
    // The fields are children of canvas (which owns them); on_enter runs when Enter is
    // pressed in either.
    AddressEditor(QWidget& canvas, std::function<void()> on_enter);

    // Fills the fields with the values in use.
    void load(const std::string& host, int port);
    // Shows the fields at these canvas rectangles, or hides both (nullopt).
    void place(const std::optional<Rect>& host_field, const std::optional<Rect>& port_field);

    std::string host_text() const;
    std::string port_text() const;
    // The fields themselves, for tests and the screenshot tour.
    QLineEdit* host_edit() const { return host_; }
    QLineEdit* port_edit() const { return port_; }

private:
    QPointer<QLineEdit> host_;
    QPointer<QLineEdit> port_;
};

}  // namespace torvane
