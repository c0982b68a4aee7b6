// SPDX-License-Identifier: MIT
// Log text entering the window: splitting, the 500-line cap, the hand-over from other
// threads through the queue, and the view's distance from the newest line.
#include <QList>
#include <QString>
#include <random>
#include <thread>

#include "gui/log_wrap.hpp"
#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

TEST(SplitLogMessage, KeepsOnlyLinesWithText) {
    struct Case {
        std::string message;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\n\n  \nb", {"a", "b"}},
        {"   \n\t \n", {}},
        {"", {}},
        {"one\r\ntwo\rthree\n", {"one", "two", "three"}},
        {"  indented stays  \nnext", {"  indented stays  ", "next"}},
        {"x\u2028y", {"x", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_log_message(c.message), c.lines) << c.message;
}

TEST(WrapLogLine, RulesOnAFixedWidthMeasure) {
    // Ten pixels a character: the rules without a font.
    const MeasureText measure = [](std::string_view s) {
        return 10 * int(QString::fromUtf8(s.data(), qsizetype(s.size())).toUcs4().size());
    };
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"", 80, {""}},
        {"   ", 80, {""}},
        {"aaa bbb ccc", 80, {"aaa bbb", "ccc"}},
        {"aaa   bbb", 200, {"aaa bbb"}},
        {"abcdefghijkl", 50, {"abcde", "fghij", "kl"}},
        {"xy abcdefghijkl z", 50, {"xy", "abcde", "fghij", "kl z"}},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 30, {"\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9"}},  // cut by character
        {"abc", 5, {"a", "b", "c"}},  // at least one character per row
        {"| a    b |" + std::string(50, ' ') + "|", 80, {"| a    b |" + std::string(50, ' ') + "|"}},
        {"\u2514\u2500\u2500 end", 10, {"\u2514\u2500\u2500 end"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_log_line(c.text, c.width, measure), c.rows) << c.text;
}

// The rule written the plain way: a word wider than the row loses one character at a time
// until its prefix fits. The wrapper must give the same rows.
std::vector<std::string> reference_wrap(std::string_view text, int max_width, const MeasureText& measure) {
    if (text.empty()) return {""};
    if (is_boxed_log_line(text)) return {std::string(text)};
    const QList<uint> all = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
    std::vector<std::u32string> words;
    std::u32string word;
    for (uint c : all) {
        if (QChar::isSpace(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(char32_t(c));
        }
    }
    if (!word.empty()) words.push_back(word);
    auto utf8 = [](std::u32string_view s) { return QString::fromUcs4(s.data(), qsizetype(s.size())).toStdString(); };
    auto width = [&](std::u32string_view s) { return measure(utf8(s)); };
    std::vector<std::string> out;
    std::u32string current;
    for (std::u32string w : words) {
        const std::u32string candidate = current.empty() ? w : current + U' ' + w;
        if (width(candidate) <= max_width) {
            current = candidate;
            continue;
        }
        if (!current.empty()) out.push_back(utf8(current));
        current.clear();
        while (w.size() > 1 && width(w) > max_width) {
            std::size_t cut = w.size() - 1;
            while (cut > 1 && width(std::u32string_view(w).substr(0, cut)) > max_width) --cut;
            out.push_back(utf8(std::u32string_view(w).substr(0, cut)));
            w.erase(0, cut);
        }
        current = w;
    }
    if (!current.empty()) out.push_back(utf8(current));
    if (out.empty()) out.emplace_back();
    return out;
}

// Character widths that differ, as in a proportional font: i and l narrow, m and W wide.
int proportional_width(std::string_view s) {
    int w = 0;
    for (uint c : QString::fromUtf8(s.data(), qsizetype(s.size())).toUcs4()) {
        if (c == 'i' || c == 'l' || c == '.') w += 3;
        else if (c == 'm' || c == 'W') w += 14;
        else if (c > 0x7F) w += 11;
        else w += 8;
    }
    return w;
}

std::vector<std::string> normal_log_texts() {
    std::vector<std::string> texts = {
        "[HID] detected PFP7 Captain",
        "[CONFIG] torvane.ini line 7: value 'xyz' for PID is not a hexadecimal product id",
        "[PSX RX] connection lost: the simulator closed the connection; retrying in 3 s",
        "short",
        "a mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii b",
        "caf\u00e9 \u00e9t\u00e9 \u00fcber-l\u00e4nge W\u00f6rter und noch mehr Text, der nicht in eine Zeile passt",
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    };
    // Random words and spaces, always the same.
    std::mt19937 rng(20261216);
    const std::string letters = "aeilmnoW.:/=-_0123456789";
    for (int t = 0; t < 60; ++t) {
        std::string text;
        const int words = 1 + int(rng() % 14);
        for (int i = 0; i < words; ++i) {
            const int len = 1 + int(rng() % (i % 5 == 4 ? 140 : 12));
            for (int k = 0; k < len; ++k) text += letters[rng() % letters.size()];
            text += std::string(1 + rng() % 3, ' ');
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(WrapLogLine, SameRowsAsCuttingOneCharacterAtATime) {
    const MeasureText fixed = [](std::string_view s) {
        return 10 * int(QString::fromUtf8(s.data(), qsizetype(s.size())).toUcs4().size());
    };
    const MeasureText proportional = proportional_width;
    for (const std::string& text : normal_log_texts())
        for (int width : {5, 80, 137, 386, 526})
            for (const MeasureText* measure : {&fixed, &proportional})
                EXPECT_EQ(wrap_log_line(text, width, *measure), reference_wrap(text, width, *measure))
                    << width << " " << text;
}

// A token without spaces (a broken settings line echoed at every run) costs about as many
// measured characters as it has, not their square: the search never re-measures the rest of
// the word for each character it cuts.
TEST(WrapLogLine, LongTokenIsCutWithFewMeasurements) {
    for (const std::size_t length : {std::size_t(4000), std::size_t(100000)}) {
        SCOPED_TRACE(length);
        std::string token;
        for (std::size_t i = 0; i < length; ++i) token += "abcdefghijklmnopqrstuvwxyzWi.m0123"[i % 34];
        std::size_t measured = 0;
        const MeasureText counting = [&](std::string_view s) {
            measured += s.size();
            return proportional_width(s);
        };
        const auto rows = wrap_log_line("x " + token + " end", 386, counting);
        EXPECT_LT(measured, 12 * length);

        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows.front(), "x");
        std::vector<std::string> pieces(rows.begin() + 1, rows.end());
        if (pieces.back() == "end") {
            pieces.pop_back();
        } else {
            ASSERT_TRUE(pieces.back().ends_with(" end")) << pieces.back();
            pieces.back().resize(pieces.back().size() - 4);
        }
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            joined += pieces[i];
            EXPECT_LE(proportional_width(pieces[i]), 386) << i;
            // The longest prefix: one more character of the token would not fit.
            if (i + 1 < pieces.size()) {
                EXPECT_GT(proportional_width(pieces[i] + pieces[i + 1].substr(0, 1)), 386) << i;
            }
        }
        EXPECT_EQ(joined, token);
    }
}

class LogIntakeTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        make_gui();
    }
};

TEST_F(LogIntakeTest, FourLineMessageWithBlankLinesAddsTwoLines) {
    gui().add_log("a\n\n  \nb");
    gui().add_log(" \n\t");
    EXPECT_TRUE(gui().log_view().lines().empty());  // nothing before the refresh takes the queue
    refresh();
    EXPECT_EQ(gui().log_view().lines(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LogIntakeTest, SixHundredMessagesKeepTheLastFiveHundred) {
    add_messages(600);
    const auto lines = gui().log_view().lines();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "message 100");
    EXPECT_EQ(lines.back(), "message 599");
    EXPECT_EQ(shown_log_lines().back(), "message 599");
}

TEST_F(LogIntakeTest, MessagesFromOtherThreadsArriveWholeAndInOrder) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([w, &status = session_->status] {
            for (int i = 0; i < 50; ++i)
                status.log("w" + std::to_string(w) + " " + std::to_string(i) + "\nsecond line");
        });
    for (auto& t : writers) t.join();
    refresh();
    const auto lines = gui().log_view().lines();
    ASSERT_EQ(lines.size(), 400u);
    int next[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const int w = lines[i][1] - '0';
        EXPECT_EQ(lines[i], "w" + std::to_string(w) + " " + std::to_string(next[w]++));
        EXPECT_EQ(lines[i + 1], "second line");  // a message's lines stay together
    }
}

TEST_F(LogIntakeTest, ScrolledViewKeepsItsDistanceFromTheNewestLine) {
    add_messages(30);
    scroll_log(-4);
    EXPECT_EQ(shown_log_lines().back(), "message 25");
    add_messages(2, "more ");
    EXPECT_EQ(gui().log_view().scroll_offset(), 4);
    EXPECT_EQ(shown_log_lines().back(), "message 27");
    // At offset 0 the view follows the newest line.
    scroll_log(10);
    add_messages(1, "last ");
    EXPECT_EQ(shown_log_lines().back(), "last 0");
}

// With the window's own font: ordinary lines wrap as the plain rule does, and a 100,000
// character token is cut into rows that each take as much of it as fits.
TEST_F(LogIntakeTest, RealFontWrapsLikeThePlainRuleAndCutsALongToken) {
    const MeasureText font = [this](std::string_view s) { return gui().log_view().measure(s); };
    for (const std::string& text : normal_log_texts())
        EXPECT_EQ(wrap_log_line(text, 386, font), reference_wrap(text, 386, font)) << text;

    std::string token;
    for (int i = 0; i < 100000; ++i) token += char('a' + i % 26);
    gui().add_log(token);
    refresh();
    const auto rows = gui().log_view().wrapped_lines();
    ASSERT_GT(rows.size(), 100u);
    std::string joined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        joined += rows[i];
        EXPECT_LE(font(rows[i]), 386) << i;
        if (i + 1 < rows.size()) {
            EXPECT_GT(font(rows[i] + rows[i + 1].substr(0, 1)), 386) << i;
        }
    }
    EXPECT_EQ(joined, token);
    EXPECT_EQ(shown_log_lines().back(), rows.back());
}

}  // namespace
}  // namespace torvane::testing
