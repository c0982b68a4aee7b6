// SPDX-License-Identifier: MIT
#include "psx_sim/cdu_pages.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string_view>

namespace torvane::psx_sim {

namespace {

// A page with no fields of its own: render_page draws back_prompt in row 12 under a rule line, and
// select_line sends LSK L6 to back.
struct SimplePage {
    Page page;
    std::string_view title;
    std::string_view back_prompt;  // shown at LSK L6
    Page back;
};

// Pages that only show their title and a way back.
constexpr std::array<SimplePage, 17> SIMPLE_PAGES{{
    {Page::Progress, "PROGRESS", "<INDEX", Page::InitRefIndex},
    {Page::Fix, "FIX INFO", "<INDEX", Page::InitRefIndex},
    {Page::Hold, "HOLD", "<INDEX", Page::InitRefIndex},
    {Page::Vnav, "ECON CLB", "<INDEX", Page::InitRefIndex},
    {Page::NavRad, "NAV RADIO", "<INDEX", Page::InitRefIndex},
    {Page::DepArr, "DEP/ARR INDEX", "<INDEX", Page::InitRefIndex},
    {Page::Atc, "ATC INDEX", "<MENU", Page::Menu},
    {Page::FmcComm, "FMC COMM", "<MENU", Page::Menu},
    {Page::Acars, "ACARS PREFLIGHT", "<MENU", Page::Menu},
    {Page::Satcom, "SATCOM", "<MENU", Page::Menu},
    {Page::EfisControl, "EFIS CONTROL", "<MENU", Page::Menu},
    {Page::EicasModes, "EICAS MODES", "<MENU", Page::Menu},
    {Page::PerfInit, "PERF INIT", "<INDEX", Page::InitRefIndex},
    {Page::ThrustLim, "THRUST LIM", "<INDEX", Page::InitRefIndex},
    {Page::Takeoff, "TAKEOFF REF", "<INDEX", Page::InitRefIndex},
    {Page::Approach, "APPROACH REF", "<INDEX", Page::InitRefIndex},
    {Page::Route2, "RTE 2", "<RTE 1", Page::Route},
}};

struct ModeKey {
    int code;
    Page page;
};

// page_for_key scans this in order and takes the first match; INIT REF opens the IDENT page, not
// the index.
constexpr std::array<ModeKey, 12> MODE_KEYS{{
    {key::MENU, Page::Menu},
    {key::INIT_REF, Page::Ident},
    {key::ROUTE, Page::Route},
    {key::DEP_ARR, Page::DepArr},
    {key::ATC, Page::Atc},
    {key::VNAV, Page::Vnav},
    {key::FIX, Page::Fix},
    {key::LEGS, Page::Legs},
    {key::HOLD, Page::Hold},
    {key::FMC_COMM, Page::FmcComm},
    {key::PROG, Page::Progress},
    {key::NAVRAD, Page::NavRad},
}};

struct Airport {
    std::string_view icao;
    std::string_view position;  // 'o' is the simulator's degree sign
};

// The only codes POS INIT accepts as a reference airport; render_pos_init shows the matching
// position beside the code.
constexpr std::array<Airport, 6> AIRPORTS{{
    {"EGLL", "N51o28.6W000o27.7"},
    {"EHAM", "N52o18.5E004o45.8"},
    {"KJFK", "N40o38.4W073o46.7"},
    {"KSFO", "N37o37.1W122o22.5"},
    {"LFPG", "N49o00.6E002o32.9"},
    {"YSSY", "S33o56.8E151o10.6"},
}};

// The LEGS page shows five waypoints, and line selects L1 to L5 act on legs 0 to 4.
constexpr int LEGS_PER_PAGE = 5;

// Returns nullptr for pages with their own layout, which then get no back prompt.
const SimplePage* find_simple(Page page) {
    for (const auto& p : SIMPLE_PAGES)
        if (p.page == page) return &p;
    return nullptr;
}

const Airport* find_airport(std::string_view icao) {
    for (const auto& a : AIRPORTS)
        if (a.icao == icao) return &a;
    return nullptr;
}

// Each char goes through unsigned char before the <cctype> test, which needs a value representable
// as unsigned char; an empty string passes.
bool all_of_chars(std::string_view s, int (*pred)(int)) {
    return std::all_of(s.begin(), s.end(), [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

// The length bounds are inclusive, e.g. is_alnum_text("BA123", 1, 8) is true.
bool is_alnum_text(std::string_view s, std::size_t min, std::size_t max) {
    return s.size() >= min && s.size() <= max && all_of_chars(s, [](int c) { return std::isalnum(c); });
}

// An entry validator: returns the value to store, or nullopt when the entry is invalid.
using Validator = std::function<std::optional<std::string>(const std::string&)>;

// Exactly four uppercase letters, so "egll" and "EG11" fail; whether the airport exists is left to
// the caller.
std::optional<std::string> valid_airport(const std::string& s) {
    if (s.size() == 4 && all_of_chars(s, [](int c) { return std::isupper(c); })) return s;
    return std::nullopt;
}

// Accepts the runway with or without the RW prefix and always stores it with the prefix: "27L" and
// "RW27L" both give "RW27L", "9" is too short and "27X" has a bad suffix.
std::optional<std::string> valid_runway(const std::string& s) {
    std::string_view v = s;
    if (v.substr(0, 2) == "RW") v.remove_prefix(2);
    if (v.size() < 2 || v.size() > 3 || !std::isdigit(static_cast<unsigned char>(v[0])) ||
        !std::isdigit(static_cast<unsigned char>(v[1])))
        return std::nullopt;
    if (v.size() == 3 && v[2] != 'L' && v[2] != 'R' && v[2] != 'C') return std::nullopt;
    return "RW" + std::string(v);
}

// One to eight letters or digits; valid_co_route below allows one to ten.
std::optional<std::string> valid_flight_no(const std::string& s) {
    return is_alnum_text(s, 1, 8) ? std::optional<std::string>(s) : std::nullopt;
}

std::optional<std::string> valid_co_route(const std::string& s) {
    return is_alnum_text(s, 1, 10) ? std::optional<std::string>(s) : std::nullopt;
}

// Up to five letters or digits starting with a letter: "DVR" and "BIG1" pass, "1ABC" fails; s[0]
// is read only after is_alnum_text has ensured a first character.
std::optional<std::string> valid_waypoint(const std::string& s) {
    if (is_alnum_text(s, 1, 5) && std::isalpha(static_cast<unsigned char>(s[0]))) return s;
    return std::nullopt;
}

// A shape check only: 10 to 18 characters, N or S first, an E or W after it, and nothing but
// digits, points and those four letters; digit counts and ranges are not checked, so
// "N5128.6W00027" passes.
std::optional<std::string> valid_position(const std::string& s) {
    if (s.size() < 10 || s.size() > 18 || (s[0] != 'N' && s[0] != 'S')) return std::nullopt;
    if (s.find_first_of("EW", 1) == std::string::npos) return std::nullopt;
    if (!all_of_chars(s, [](int c) { return int(std::isdigit(c) || c == '.' || c == 'N' || c == 'S' || c == 'E' || c == 'W'); }))
        return std::nullopt;
    return s;
}

// The common behaviour of a data field under a line-select key: DELETE empties it,
// a scratchpad entry is validated and stored, an empty scratchpad takes a copy of it.
// Returns true when the field changed.
bool select_field(CduState& state, std::string& field, const Validator& validate) {
    // A shown message blocks every entry until CLR removes it.
    if (state.message) return false;
    if (state.delete_armed) {
        state.delete_armed = false;
        // Deleting an empty field raises INVALID DELETE; DELETE is disarmed either way.
        if (field.empty()) {
            state.message = MSG_INVALID_DELETE;
            return false;
        }
        field.clear();
        return true;
    }
    // An empty scratchpad takes a copy of the field for editing; the field stays as it was and
    // false is returned, so no modification follows.
    if (state.scratch.empty()) {
        state.scratch = field;
        return false;
    }
    // The validator may rewrite the entry, as valid_runway adds "RW", and its result is what gets
    // stored; on failure the scratchpad keeps the text under the INVALID ENTRY message.
    const auto value = validate(state.scratch);
    if (!value) {
        state.message = MSG_INVALID_ENTRY;
        return false;
    }
    field = *value;
    state.scratch.clear();
    return true;
}

// Edits the shown flight plan; a change becomes a modification waiting for EXEC.
void edit_route(CduState& state, const std::function<bool(RouteData&)>& edit) {
    // The edit runs on a copy of shown_route(), so a rejected edit leaves state.route and
    // state.mod as they were; an accepted one replaces mod and sets the EXEC light.
    RouteData working = state.shown_route();
    if (!edit(working)) return;
    state.mod = std::move(working);
    state.lights |= LIGHT_EXEC;
}

// Drops the pending change without touching the active route and turns the EXEC light off; reached
// by LSK L6 on the RTE and LEGS pages.
void erase_modification(CduState& state) {
    state.mod.reset();
    state.lights &= ~LIGHT_EXEC;
}

// MOD while an edit waits for EXEC, ACT once the active route differs from an empty RouteData,
// otherwise plain RTE 1.
std::string route_title(const CduState& state) {
    if (state.mod) return "MOD RTE 1";
    if (state.route != RouteData{}) return "ACT RTE 1";
    return "RTE 1";
}

// Pending data is drawn cyan, active data green.
char route_colour(const CduState& state) { return state.mod ? colour::CYAN : colour::GREEN; }

void render_menu(CduScreen& s) {
    s.put(2, 0, "<FMC");
    s.put_right(2, "EFIS CP>");
    s.put(4, 0, "<ACARS");
    s.put_right(4, "EICAS CP>");
    s.put(6, 0, "<SAT");
}

// Fixed text only; nothing on this page depends on the state.
void render_ident(CduScreen& s) {
    s.put(1, 1, "MODEL", Font::Small);
    s.put_right(1, "ENGINES ", Font::Small);
    s.put(2, 0, "747-400", Font::Large, colour::GREEN);
    s.put_right(2, "PW4056", Font::Large, colour::GREEN);
    s.put(3, 1, "NAV DATA", Font::Small);
    s.put_right(3, "ACTIVE ", Font::Small);
    s.put(4, 0, "TVN2401", Font::Large, colour::GREEN);
    s.put_right(4, "JAN01FEB01/24", Font::Large, colour::GREEN);
    s.put(5, 1, "DRAG/FF", Font::Small);
    s.put(6, 0, "+0.0/+0.0", Font::Large, colour::GREEN);
    s.put(9, 1, "OP PROGRAM", Font::Small);
    s.put(10, 0, "TVN-OPS-01", Font::Large, colour::GREEN);
    s.put(11, 0, "------------------------", Font::Small);
    s.put(12, 0, "<INDEX");
    s.put_right(12, "POS INIT>");
}

void render_index(CduScreen& s) {
    s.put(2, 0, "<IDENT");
    s.put_right(2, "NAV DATA>");
    s.put(4, 0, "<POS");
    s.put(6, 0, "<PERF");
    s.put(8, 0, "<THRUST LIM");
    s.put(10, 0, "<TAKEOFF");
    s.put(12, 0, "<APPROACH");
    s.put_right(12, "MAINT>");
}

// LAST POS is fixed text; the reference airport's position is shown only when its code is in
// AIRPORTS.
void render_pos_init(const CduState& st, CduScreen& s) {
    s.put_right(0, "1/3 ");
    s.put_right(1, "LAST POS ", Font::Small);
    s.put_right(2, "N51o28.6W000o27.5", Font::Large, colour::GREEN);
    s.put(3, 1, "REF AIRPORT", Font::Small);
    if (st.ref_airport.empty()) {
        s.put(4, 0, "----");
    } else {
        s.put(4, 0, st.ref_airport, Font::Large, colour::GREEN);
        if (const Airport* a = find_airport(st.ref_airport)) s.put_right(4, a->position, Font::Large, colour::GREEN);
    }
    s.put(5, 1, "GATE", Font::Small);
    s.put(6, 0, "-----");
    s.put_right(7, "SET IRS POS ", Font::Small);
    // An empty IRS position shows an amber placeholder where the value goes.
    if (st.irs_pos.empty())
        s.put_right(8, "bbbobb.bbbbbobb.b", Font::Large, colour::AMBER);
    else
        s.put_right(8, st.irs_pos, Font::Large, colour::GREEN);
    s.put(11, 0, "------------------------", Font::Small);
    s.put(12, 0, "<INDEX");
    s.put_right(12, "ROUTE>");
}

// Draws value in value_colour, or the placeholder text in fill_colour when value is empty; right
// puts it flush with the right edge, otherwise at column 0.
void put_field(CduScreen& s, int row, bool right, const std::string& value, std::string_view empty, char fill_colour,
               char value_colour) {
    const bool has = !value.empty();
    const std::string_view text = has ? std::string_view(value) : empty;
    const char c = has ? value_colour : fill_colour;
    if (right)
        s.put_right(row, text, Font::Large, c);
    else
        s.put(row, 0, text, Font::Large, c);
}

// Empty origin and destination get amber placeholders, other empty fields white dashes, and filled
// fields the route colour.
void render_route(const CduState& st, CduScreen& s) {
    const RouteData& r = st.shown_route();
    const char c = route_colour(st);
    s.put_right(0, "1/2 ");
    s.put(1, 1, "ORIGIN", Font::Small);
    s.put_right(1, "DEST ", Font::Small);
    put_field(s, 2, false, r.origin, "bbbb", colour::AMBER, c);
    put_field(s, 2, true, r.dest, "bbbb", colour::AMBER, c);
    s.put(3, 1, "RUNWAY", Font::Small);
    s.put_right(3, "FLT NO ", Font::Small);
    put_field(s, 4, false, r.runway, "-----", colour::WHITE, c);
    put_field(s, 4, true, r.flight_no, "--------", colour::WHITE, c);
    s.put(5, 1, "REQUEST", Font::Small);
    s.put_right(5, "CO ROUTE ", Font::Small);
    s.put(6, 0, "<SEND");
    put_field(s, 6, true, r.co_route, "----------", colour::WHITE, c);
    s.put(11, 0, "------------------------", Font::Small);
    // L6 reads ERASE while a modification waits, matching what select_line does with that key.
    s.put(12, 0, st.mod ? "<ERASE" : "<RTE 2");
    s.put_right(12, "PERF INIT>");
}

void render_legs(const CduState& st, CduScreen& s) {
    const RouteData& r = st.shown_route();
    s.put_right(0, "1/1 ");
    for (int i = 0; i < LEGS_PER_PAGE; ++i) {
        // Leg i uses label row 1 + 2i and data row 2 + 2i, so leg 0 sits on rows 1 and 2 and leg 4
        // on rows 9 and 10.
        const int label_row = 1 + 2 * i;
        const int data_row = 2 + 2 * i;
        if (i < static_cast<int>(r.legs.size())) {
            // The label's course and distance come from the leg index alone, not from the
            // waypoints; the distance is 12 + 9i NM, so the third leg shows 30 NM.
            const int course = (37 * i + 275) % 360;
            std::string label = " " + std::to_string(100 + course).substr(1) + "o    " + std::to_string(12 + 9 * i) + " NM";
            s.put(label_row, 0, label, Font::Small);
            // Pending legs are cyan; otherwise the first leg is magenta and the rest white.
            const char c = st.mod ? colour::CYAN : (i == 0 ? colour::MAGENTA : colour::WHITE);
            s.put(data_row, 0, r.legs[i], Font::Large, c);
            s.put_right(data_row, "---/------", Font::Large, c);
        } else if (i == static_cast<int>(r.legs.size())) {
            s.put(data_row, 0, r.legs.empty() ? "bbbbb" : "-----", Font::Large,
                  r.legs.empty() ? colour::AMBER : colour::WHITE);
        }
    }
    s.put(11, 0, "------------------------", Font::Small);
    s.put(12, 0, st.mod ? "<ERASE" : "<RTE 2 LEGS");
    s.put_right(12, "RTE DATA>");
}

void select_leg(CduState& st, int line) {
    const std::size_t index = static_cast<std::size_t>(line - 1);
    edit_route(st, [&](RouteData& r) {
        if (st.message) return false;
        if (st.delete_armed) {
            st.delete_armed = false;
            // Deleting on a line with no leg raises INVALID DELETE; erasing a leg moves the later
            // legs up one line.
            if (index >= r.legs.size()) {
                st.message = MSG_INVALID_DELETE;
                return false;
            }
            r.legs.erase(r.legs.begin() + static_cast<std::ptrdiff_t>(index));
            return true;
        }
        if (st.scratch.empty()) {
            // Copying from a line with no leg leaves the scratchpad empty.
            if (index < r.legs.size()) st.scratch = r.legs[index];
            return false;
        }
        const auto wpt = valid_waypoint(st.scratch);
        if (!wpt) {
            st.message = MSG_INVALID_ENTRY;
            return false;
        }
        // An entry on an existing line replaces that leg; an entry on any line past the end
        // appends, so typing on L5 with two legs makes it the third leg.
        if (index < r.legs.size())
            r.legs[index] = *wpt;
        else
            r.legs.push_back(*wpt);
        st.scratch.clear();
        return true;
    });
}

// The pointer to member lets one helper serve each text field of RouteData; going through
// edit_route makes every change a pending modification.
void route_field(CduState& st, std::string RouteData::*field, const Validator& validate) {
    edit_route(st, [&](RouteData& r) { return select_field(st, r.*field, validate); });
}

}  // namespace

// Returns nullopt for any code not in MODE_KEYS.
std::optional<Page> page_for_key(int code) {
    for (const auto& m : MODE_KEYS)
        if (m.code == code) return m.page;
    return std::nullopt;
}

// The RTE and LEGS titles follow the modification state through route_title; a page with no title
// here or in SIMPLE_PAGES gets an empty string.
std::string page_title(const CduState& state) {
    switch (state.page) {
        case Page::Menu: return "MENU";
        case Page::Ident: return "IDENT";
        case Page::InitRefIndex: return "INIT/REF INDEX";
        case Page::PosInit: return "POS INIT";
        case Page::Route: return route_title(state);
        case Page::Legs: return route_title(state) + " LEGS";
        default: break;
    }
    const SimplePage* p = find_simple(state.page);
    return p ? std::string(p->title) : std::string();
}

void render_page(const CduState& state, CduScreen& screen) {
    // The title is centred in row 0 before the page draws, so the page numbers drawn right-aligned
    // share that row.
    screen.put_centered(0, page_title(state));
    switch (state.page) {
        case Page::Menu: render_menu(screen); return;
        case Page::Ident: render_ident(screen); return;
        case Page::InitRefIndex: render_index(screen); return;
        case Page::PosInit: render_pos_init(state, screen); return;
        case Page::Route: render_route(state, screen); return;
        case Page::Legs: render_legs(state, screen); return;
        default: break;
    }
    // Simple pages get only the rule line and the back prompt; any other page without its own
    // layout stays blank below the title.
    if (const SimplePage* p = find_simple(state.page)) {
        screen.put(11, 0, "------------------------", Font::Small);
        screen.put(12, 0, p->back_prompt);
    }
}

// Page changes take effect at once; RTE and LEGS edits go through edit_route and wait for EXEC,
// while POS INIT fields are stored in the state directly.
void select_line(CduState& st, LineSelect lsk) {
    const int l = lsk.line;
    const bool r = lsk.right;
    switch (st.page) {
        case Page::Menu:
            if (!r && l == 1) st.page = Page::Ident;
            if (!r && l == 2) st.page = Page::Acars;
            if (!r && l == 3) st.page = Page::Satcom;
            if (r && l == 1) st.page = Page::EfisControl;
            if (r && l == 2) st.page = Page::EicasModes;
            return;
        case Page::Ident:
            if (!r && l == 6) st.page = Page::InitRefIndex;
            if (r && l == 6) st.page = Page::PosInit;
            return;
        // The six left keys open the index entries from top to bottom; the right keys do nothing
        // on this page.
        case Page::InitRefIndex: {
            static constexpr std::array<Page, 6> LEFT{Page::Ident,     Page::PosInit, Page::PerfInit,
                                                       Page::ThrustLim, Page::Takeoff, Page::Approach};
            if (!r) st.page = LEFT[static_cast<std::size_t>(l - 1)];
            return;
        }
        case Page::PosInit:
            // An entry is checked in order before it is stored: anything but four capitals raises
            // INVALID ENTRY, and a valid code not in AIRPORTS raises NOT IN DATA BASE; deletes,
            // copies and a shown message go straight to select_field.
            if (!r && l == 2) {
                if (st.scratch.empty() || st.delete_armed || st.message) {
                    select_field(st, st.ref_airport, valid_airport);
                } else if (!valid_airport(st.scratch)) {
                    st.message = MSG_INVALID_ENTRY;
                } else if (!find_airport(st.scratch)) {
                    st.message = MSG_NOT_IN_DATA_BASE;
                } else {
                    select_field(st, st.ref_airport, valid_airport);
                }
            }
            // The IRS position follows the same field rules, checked by valid_position.
            if (r && l == 4) select_field(st, st.irs_pos, valid_position);
            if (!r && l == 6) st.page = Page::InitRefIndex;
            if (r && l == 6) st.page = Page::Route;
            return;
        case Page::Route:
            if (!r && l == 1) route_field(st, &RouteData::origin, valid_airport);
            if (r && l == 1) route_field(st, &RouteData::dest, valid_airport);
            if (!r && l == 2) route_field(st, &RouteData::runway, valid_runway);
            if (r && l == 2) route_field(st, &RouteData::flight_no, valid_flight_no);
            if (r && l == 3) route_field(st, &RouteData::co_route, valid_co_route);
            // L6 erases a pending modification if there is one, otherwise it opens RTE 2.
            if (!r && l == 6) {
                if (st.mod)
                    erase_modification(st);
                else
                    st.page = Page::Route2;
            }
            if (r && l == 6) st.page = Page::PerfInit;
            return;
        case Page::Legs:
            // L1 to L5 act on legs; L6 is handled below.
            if (!r && l <= LEGS_PER_PAGE) select_leg(st, l);
            if (!r && l == 6) {
                if (st.mod)
                    erase_modification(st);
                else
                    st.page = Page::Route2;
            }
            return;
        default:
            break;
    }
    // On a page in SIMPLE_PAGES, L6 returns to its back page; every other key does nothing there.
    if (const SimplePage* p = find_simple(st.page); p && !r && l == 6) st.page = p->back;
}

}  // namespace torvane::psx_sim
