// SPDX-License-Identifier: MIT
#include "sim/connect_failure.hpp"

namespace torvane {

ConnectFailureKind connect_failure_kind(ErrorSource source, int code, std::span<const ConnectErrorRow> table) {
    // Linear scan; the first row matching both source and code wins, so later duplicate rows are
    // ignored.
    for (const ConnectErrorRow& row : table)
        if (row.source == source && row.code == code) return row.kind;
    return ConnectFailureKind::other;
}

std::string_view connect_failure_words(ConnectFailureKind kind) {
    switch (kind) {
        case ConnectFailureKind::refused: return "connection refused";
        case ConnectFailureKind::no_route: return "no route to that computer";
        case ConnectFailureKind::timed_out: return "timed out";
        case ConnectFailureKind::name_not_found: return "name not found";
        // other, and any value outside the enum, fall through to the generic word.
        case ConnectFailureKind::other: break;
    }
    return "failed";
}

ConnectFailureKind connect_failure_of(const std::exception& e) {
    // Only a ConnectError, or a class derived from it, carries a kind; a plain IoError from the
    // same attempt counts as other.
    if (const auto* own = dynamic_cast<const ConnectError*>(&e)) return own->failure();
    return ConnectFailureKind::other;
}

}  // namespace torvane
