// Log lines and their wrapping. Works on code points, so a cut never splits a character.
#include "gui/log_wrap.hpp"

#include <QChar>
#include <QList>
#include <QString>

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

    auto width = [&](std::u32string_view s) { return measure(to_utf8(s)); };
    std::vector<std::string> out;
    std::u32string current;
    for (std::u32string& w : words) {
        std::u32string candidate = current.empty() ? w : current + U' ' + w;
        if (width(candidate) <= max_width) {
            current = std::move(candidate);
            continue;
        }
        if (!current.empty()) out.push_back(to_utf8(current));
        current.clear();
        while (w.size() > 1 && width(w) > max_width) {
            std::size_t cut = w.size() - 1;
            while (cut > 1 && width(std::u32string_view(w).substr(0, cut)) > max_width) --cut;
            out.push_back(to_utf8(std::u32string_view(w).substr(0, cut)));
            w.erase(0, cut);
        }
        current = std::move(w);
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
