// Log text entering the window: splitting, the 500-line cap, the hand-over from other
// threads through the queue, and the view's distance from the newest line.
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
    EXPECT_TRUE(gui().log_lines().empty());  // nothing before the refresh takes the queue
    refresh();
    EXPECT_EQ(gui().log_lines(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LogIntakeTest, SixHundredMessagesKeepTheLastFiveHundred) {
    add_messages(600);
    const auto lines = gui().log_lines();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_EQ(lines.front(), "message 100");
    EXPECT_EQ(lines.back(), "message 599");
    EXPECT_EQ(shown_log_lines().back(), "message 599");
}

TEST_F(LogIntakeTest, MessagesFromOtherThreadsArriveWholeAndInOrder) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([w] {
            for (int i = 0; i < 50; ++i) log("w" + std::to_string(w) + " " + std::to_string(i) + "\nsecond line");
        });
    for (auto& t : writers) t.join();
    refresh();
    const auto lines = gui().log_lines();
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
    gui()._scroll_log(-4);
    EXPECT_EQ(shown_log_lines().back(), "message 25");
    add_messages(2, "more ");
    EXPECT_EQ(state().log_scroll_offset, 4);
    EXPECT_EQ(shown_log_lines().back(), "message 27");
    // At offset 0 the view follows the newest line.
    gui()._scroll_log(10);
    add_messages(1, "last ");
    EXPECT_EQ(shown_log_lines().back(), "last 0");
}

}  // namespace
}  // namespace torvane::testing
