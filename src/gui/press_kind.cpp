// SPDX-License-Identifier: MIT
#include "gui/press_kind.hpp"

namespace torvane {

// Sorts a press. Left is Primary unless the given secondary-click modifier is held, right and
// middle are Secondary, back and forward are Older and Newer, and any other button is Other.
PressKind classify_press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                         std::optional<Qt::KeyboardModifier> secondary_click_modifier) {
    switch (button) {
        case Qt::LeftButton:
            if (secondary_click_modifier && modifiers.testFlag(*secondary_click_modifier)) return PressKind::Secondary;
            return PressKind::Primary;
        case Qt::RightButton:
        case Qt::MiddleButton:
            return PressKind::Secondary;
        case Qt::BackButton:
            return PressKind::Older;
        case Qt::ForwardButton:
            return PressKind::Newer;
        default:
            return PressKind::Other;
    }
}

}  // namespace torvane
