// SPDX-License-Identifier: MIT
#pragma once
// Which pointer handler a mouse press goes to. Pure, so every system's rule is tested on
// any of them.

#include <QtCore/qnamespace.h>
#include <optional>

namespace torvane {

enum class PressKind { Primary, Secondary, Older, Newer, Other };

// The right and middle buttons are secondary presses; so is a left press with the
// platform's secondary-click key held (macOS: Control, which Qt reports as Meta, while
// Command arrives as Control and stays an ordinary press). Back and forward scroll the log.
PressKind classify_press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                         std::optional<Qt::KeyboardModifier> secondary_click_modifier);

}  // namespace torvane
