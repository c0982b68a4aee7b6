// SPDX-License-Identifier: MIT
// Log lines and their wrapping. Works on code points, so a cut never splits a character.
#include "gui/log_wrap.hpp"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>

namespace torvane {

namespace {

std::u32string to_u32(std::string_view s) {
    const QList<uint> ucs4 = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string to_utf8(std::u32string_view s) {
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

bool is_space(char32_t c) { return QChar::isSpace(c); }

// The line boundaries a log message may contain (also those of other systems' text).
bool is_line_break(char32_t c) {
    switch (c) {
        case U'\n': case U'\r': case U'\v': case U'\f': case U'\x1c': case U'\x1d': case U'\x1e':
        case U'\x85': case U'\u2028': case U'\u2029':
            return true;
        default:
            return false;
    }
}

bool blank(std::u32string_view s) {
    for (char32_t c : s)
        if (!is_space(c)) return false;
    return true;
}

}  // namespace

std::vector<std::string> split_log_message(std::string_view message) {
    std::u32string text = to_u32(message);
    while (!text.empty() && is_space(text.back())) text.pop_back();
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_line_break(text[i])) continue;
        std::u32string_view line(text.data() + start, i - start);
        if (!blank(line)) out.push_back(to_utf8(line));
        if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n') ++i;
        start = i + 1;
    }
    return out;
}

bool is_boxed_log_line(std::string_view text) {
    for (std::string_view prefix : {"+", "|", "\u250C", "\u251C", "\u2502", "\u2514"})
        if (text.starts_with(prefix)) return true;
    return false;
}

namespace {

// Widths of the prefixes of one text. The searches below rely on a prefix never being wider
// than a longer prefix of the same text, which holds for the log font (no negative advances).
class PrefixWidths {
public:
    PrefixWidths(std::u32string_view text, int max_width, const MeasureText& measure)
        : text_(text), max_width_(max_width), measure_(measure) {}

    bool fits(std::size_t length) const { return measure_(to_utf8(text_.substr(0, length))) <= max_width_; }

    // Whether the whole text fits. A text far longer than any row is decided on a prefix,
    // so a huge word costs one short measurement, not one over all of it.
    bool whole_fits() const {
        if (text_.size() > WHOLE_MEASURE_LIMIT && !fits(WHOLE_MEASURE_LIMIT)) return false;
        return fits(text_.size());
    }

    // The longest prefix that fits (0 when not even one character does). Gallops out from
    // the hint, the length of the previous row, then bisects: a few measurements of about a
    // row's length, however long the text.
    std::size_t longest_fitting(std::size_t hint) const {
        const std::size_t n = text_.size();
        if (n == 0) return 0;
        std::size_t lo = 0;      // fits (the empty prefix)
        std::size_t hi = n + 1;  // the first length known not to fit
        std::size_t probe = std::clamp<std::size_t>(hint, 1, n);
        if (fits(probe)) {
            lo = probe;
            for (std::size_t step = 1; lo < n; step *= 2) {
                probe = std::min(n, lo + step);
                if (!fits(probe)) {
                    hi = probe;
                    break;
                }
                lo = probe;
            }
            if (lo == n) return n;
        } else {
            hi = probe;
            for (std::size_t step = 1; hi > 1; step *= 2) {
                probe = hi > step + 1 ? hi - step : 1;
                if (fits(probe)) {
                    lo = probe;
                    break;
                }
                hi = probe;
            }
        }
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        return lo;
    }

private:
    static constexpr std::size_t WHOLE_MEASURE_LIMIT = 1024;
    std::u32string_view text_;
    int max_width_;
    const MeasureText& measure_;
};

constexpr std::size_t FIRST_CUT_HINT = 64;

}  // namespace

std::vector<std::string> wrap_log_line(std::string_view text, int max_width, const MeasureText& measure) {
    if (text.empty()) return {""};
    if (is_boxed_log_line(text)) return {std::string(text)};

    std::vector<std::u32string> words;
    std::u32string all = to_u32(text), word;
    for (char32_t c : all) {
        if (is_space(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return {""};

    std::vector<std::string> out;
    std::u32string current;
    std::size_t cut_hint = FIRST_CUT_HINT;
    for (const std::u32string& w : words) {
        std::u32string candidate = current.empty() ? w : current + U' ' + w;
        if (PrefixWidths(candidate, max_width, measure).whole_fits()) {
            current = std::move(candidate);
            continue;
        }
        if (!current.empty()) out.push_back(to_utf8(current));
        current.clear();
        // A word wider than a row: cut off the longest prefix that fits (at least one
        // character) until the rest fits or is a single character.
        std::u32string_view rest = w;
        while (rest.size() > 1) {
            const std::size_t fitting = PrefixWidths(rest, max_width, measure).longest_fitting(cut_hint);
            if (fitting == rest.size()) break;
            const std::size_t cut = std::max<std::size_t>(fitting, 1);
            out.push_back(to_utf8(rest.substr(0, cut)));
            rest.remove_prefix(cut);
            cut_hint = cut;
        }
        current = rest;
    }
    if (!current.empty()) out.push_back(to_utf8(current));
    if (out.empty()) out.emplace_back();
    return out;
}

void LogLines::append(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    for (const auto& l : lines) entries_.push_back(Entry{l, {}, false});
    while (entries_.size() > LOG_MAX_LINES) entries_.pop_front();
    flat_valid_ = false;
}

std::vector<std::string> LogLines::lines() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.text);
    return out;
}

const std::vector<std::string>& LogLines::visual_lines(int max_width, const MeasureText& measure) {
    if (max_width != wrap_width_) {
        for (auto& e : entries_) e.wrapped = false;
        wrap_width_ = max_width;
        flat_valid_ = false;
    }
    if (flat_valid_) return flat_;
    flat_.clear();
    for (auto& e : entries_) {
        if (!e.wrapped) {
            e.visual = wrap_log_line(e.text, max_width, measure);
            e.wrapped = true;
        }
        flat_.insert(flat_.end(), e.visual.begin(), e.visual.end());
    }
    flat_valid_ = true;
    return flat_;
}

}  // namespace torvane
