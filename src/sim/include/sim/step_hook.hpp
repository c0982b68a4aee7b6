// SPDX-License-Identifier: MIT
#pragma once
// A test seam of the simulator link: called with the name of a point on the paths that
// switch the CDU, on the thread that passes it ("qi248 apply": the word and the active CDU
// have been read and are about to be applied; "screen row store": a screen row is about to
// be stored). Set before the link is used; the program sets none.

#include <functional>
#include <string_view>

namespace torvane {

using StepHook = std::function<void(std::string_view point)>;

}  // namespace torvane
