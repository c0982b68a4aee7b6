// SPDX-License-Identifier: MIT
#pragma once
// The program's icon (packaging/icons/torvane.svg drawn at the sizes window systems ask
// for, built into the program), for the application and its window. Window thread only.

#include <QIcon>

namespace torvane {

// Null when the build had no way to draw the icon.
QIcon program_icon();

}  // namespace torvane
