// SPDX-License-Identifier: MIT
#include "sim/waiting_screen.hpp"

#include "core/constants.hpp"
#include "core/text.hpp"

namespace torvane {

namespace {

constexpr std::size_t WIDTH = FMC_WIDTH;
constexpr std::size_t HOST_ROWS = 3;

// Text at least WIDTH long is cut to WIDTH. Otherwise only left padding is added, using (WIDTH -
// size) / 2 rounded down, and the right side is never filled.
std::string centred(const std::string& text) {
    if (text.size() >= WIDTH) return text.substr(0, WIDTH);
    return std::string((WIDTH - text.size()) / 2, ' ') + text;
}

}  // namespace

std::vector<std::string> waiting_screen_rows(const SimulatorAddress& address) {
    std::vector<std::string> rows(FMC_HEIGHT);
    rows[1] = centred("WAITING FOR");
    rows[2] = centred("THE SIMULATOR");
    rows[4] = centred("ADDRESS");
    // Host names and addresses are ASCII; anything else is shown as "?" rather than cut
    // inside a character.
    std::string host = text::to_upper(address.host);
    for (char& c : host)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    // A host longer than three rows is cut so the "..." ends the third row, so the host takes at
    // most rows 5 to 7.
    if (host.size() > WIDTH * HOST_ROWS) host = host.substr(0, WIDTH * HOST_ROWS - 3) + "...";
    std::size_t row = 5;
    // After this loop row points one past the last host row, so PORT lands on row 6, 7 or 8. An
    // empty host puts it on row 5.
    for (std::size_t at = 0; at < host.size(); at += WIDTH) rows[row++] = centred(host.substr(at, WIDTH));
    rows[row] = centred("PORT " + std::to_string(address.port));
    rows[10] = centred("SET THE ADDRESS IN THE");
    rows[11] = centred("TORVANE WINDOW SETTINGS");
    return rows;
}

}  // namespace torvane
