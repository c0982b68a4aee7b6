// SPDX-License-Identifier: MIT
// The settings file is never lost or silently replaced: write-protected files, files that
// are not UTF-8 text, oversized files, and problem lines that quote only a bounded part.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/platform/settings_location.hpp"
#include "log_capture.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

using testing::load_and_start_run;

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::SettingsFileTest;

// Adds folder_entries, save_error and native to the shared fixture; save_error lets one EXPECT_EQ
// check both that a save failed and the exact message it gave.
class SettingsFileGuard : public SettingsFileTest {
protected:
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }
    // The message of the IoError a save raises; "no error" when it succeeds.
    std::string save_error(std::string_view section, std::string_view key, std::string_view value) {
        try {
            session.settings.store().save(section, key, value);
        } catch (const IoError& e) {
            // Only IoError is caught here; any other exception leaves the helper and fails the
            // test.
            return e.what();
        }
        return "no error";
    }
    std::string native(const std::string& lf_text) const {
        std::string out;
        for (char c : lf_text) {
            if (c == '\n') out += native_line_end();
            else out += c;
        }
        return out;
    }
};

TEST_F(SettingsFileGuard, WriteProtectedFileIsRefusedNamedAndLeftUntouched) {
    const std::string before = "[FMC]\nPID = BB39\nACTIVE_CDU = C\n";
    write_file(before);
    // The mode bits decide, not an access check: as root or administrator the file could
    // still be written, yet the user asked for it to stay as it is.
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // This clears every write bit and keeps read for owner, group and others.
    fs::permissions(file_, read_only);

    // A key in an existing section and a key in a new section are refused with the same message,
    // which names the file.
    EXPECT_EQ(save_error("FMC", "ACTIVE_CDU", "R"), "cannot write '" + file_.string() + "': the file is read-only");
    EXPECT_EQ(save_error("GUI", "FULL_X", "10"), "cannot write '" + file_.string() + "': the file is read-only");
    EXPECT_EQ(file_text(), before);
    // Windows keeps only a read-only attribute: the owner's write bit is what both systems share.
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::owner_write, fs::perms::none);
    // The refused saves leave no temporary file behind.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"torvane.ini"});

    // Reading it is unaffected.
    load_and_start_run(session);
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'C');

    // Once the user allows writing again, saves go through and keep the mode.
    fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
    session.settings.store().save("FMC", "ACTIVE_CDU", "R");
    EXPECT_EQ(file_text(), native("[FMC]\nPID = BB39\nACTIVE_CDU = R\n"));
    // The owner's write bit is still set after the save, so writing the file kept its mode.
    EXPECT_NE(fs::status(file_).permissions() & fs::perms::owner_write, fs::perms::none);
}

// Each ASCII byte becomes a code unit of width bytes, holding the byte in the last position when
// big_endian and in the first otherwise, with zeros elsewhere; for example, 'A' at width 2 gives
// 'A',0 little-endian and 0,'A' big-endian.
std::string widen(std::string_view ascii, int width, bool big_endian) {
    std::string out;
    for (char c : ascii) {
        std::string unit(static_cast<std::size_t>(width), '\0');
        unit[big_endian ? unit.size() - 1 : 0] = c;
        out += unit;
    }
    return out;
}

// One file content that must be refused: name labels the trace, bytes is what is written, and
// reason is the part of the expected message that says why.
struct NotTextCase {
    const char* name;
    std::string bytes;
    const char* reason;
};

TEST_F(SettingsFileGuard, FileThatIsNotUtf8TextIsNeitherUsedNorRewritten) {
    using namespace std::string_literals;
    const std::string settings = "[FMC]\r\nPID = BB3D\r\nACTIVE_CDU = R\r\n";
    // The UTF-32 LE mark starts with the same two bytes as the UTF-16 LE one, so the different
    // reasons expected for them show that the four-byte mark is told apart from the two-byte one.
    const NotTextCase cases[] = {
        {"UTF-16 LE, as an editor's Unicode option saves it", "\xFF\xFE"s + widen(settings, 2, false),
         "it starts with a UTF-16 byte-order mark"},
        {"UTF-16 BE", "\xFE\xFF"s + widen(settings, 2, true), "it starts with a UTF-16 byte-order mark"},
        {"UTF-32 LE", "\xFF\xFE\0\0"s + widen(settings, 4, false), "it starts with a UTF-32 byte-order mark"},
        {"UTF-32 BE", "\0\0\xFE\xFF"s + widen(settings, 4, true), "it starts with a UTF-32 byte-order mark"},
        {"UTF-16 LE without a mark", widen(settings, 2, false), "it holds NUL bytes"},
        {"UTF-8 with one NUL byte", "[FMC]\nPID = BB3D\0\nACTIVE_CDU = R\n"s, "it holds NUL bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.bytes);
        // The message names the file, says why the bytes were refused and tells the user how to
        // save the file instead.
        const std::string problem = "'" + file_.string() + "' is not UTF-8 text: " + c.reason + "; save it as UTF-8";

        // A refused save must leave every byte on disk as it was.
        EXPECT_EQ(save_error("FMC", "ACTIVE_CDU", "L"), problem);
        EXPECT_EQ(file_text(), c.bytes);

        // Values are set away from their defaults before each load, so the checks below show that
        // the load reset them: the active CDU back to L and the product id to 0xBB37.
        session.runtime_config.set_active_cdu("C");
        session.device.set(0xBB40, DestId{0x34, 0xBB});
        LogCapture capture(session.status, /*debug=*/false);
        const SimulatorConfig config = load_and_start_run(session);
        // A file that cannot be read gives exactly one log line, and the run starts on defaults.
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"[CONFIG] cannot read torvane.ini: IOError: " + problem + "; using defaults"});
        EXPECT_EQ(config.product_id, 0xBB37);
        EXPECT_EQ(session.device.product_id.load(), 0xBB37);
        EXPECT_EQ(session.runtime_config.get_active_cdu(), 'L');
        // Loading does not rewrite the refused file either.
        EXPECT_EQ(file_text(), c.bytes);
    }
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"torvane.ini"});
}

TEST_F(SettingsFileGuard, InvalidUtf8BytesAreReadAndEveryOtherLineKeptByteForByte) {
    const std::string before =
        "; caf\xE9 au lait, written as Latin-1\n"
        "[PSX]\n"
        "host = sim\xFF\xFE" "box\n"
        "\n"
        "[FMC]\n"
        "NOTE = \xC3\x28\xA0\xA1 broken sequences\n"
        "ACTIVE_CDU = C\n"
        "# \xF0\x9F\x9B\xA9 a valid four-byte character\n";
    write_file(before);
    LogCapture capture(session.status, /*debug=*/false);
    const SimulatorConfig config = load_and_start_run(session);
    // Read as they stand: no computer name holds such bytes, so the line names them.
    EXPECT_EQ(config.host, "127.0.0.1");
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'C');
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[CONFIG] invalid PSX host='sim\xFF\xFE"
                                                        "box': not a valid computer name; using 127.0.0.1"});

    session.settings.store().save("FMC", "ACTIVE_CDU", "R");
    std::string expected = before;
    // 14 is the length of "ACTIVE_CDU = C"; only that line changes, and every other line, the
    // Latin-1 comment and broken sequences included, must come back byte for byte apart from line
    // ends.
    expected.replace(expected.find("ACTIVE_CDU = C"), 14, "ACTIVE_CDU = R");
    EXPECT_EQ(file_text(), native(expected));
}

TEST_F(SettingsFileGuard, FileAboveOneMebibyteIsRefusedWithOneLine) {
    std::string big = "[FMC]\nACTIVE_CDU = R\n; ";
    // The filler brings the string to exactly 1048576 bytes, so the newline added next makes
    // 1048577, the size the log line quotes.
    big.append(1024 * 1024 - big.size(), 'x');
    big += "\n";  // one byte too many
    write_file(big);

    LogCapture capture(session.status, /*debug=*/false);
    load_and_start_run(session);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[CONFIG] cannot read torvane.ini: IOError: '" +
                                                        file_.string() +
                                                        "' is too large for a settings file (1048577 bytes; at "
                                                        "most 1 MiB); using defaults"});
    // The refused file leaves the active CDU at its default L, even though the file says R.
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'L');

    // A save is refused for the same reason, and the oversized file stays as it was.
    EXPECT_NE(save_error("FMC", "ACTIVE_CDU", "C").find("is too large for a settings file"), std::string::npos);
    EXPECT_EQ(file_text(), big);
}

// The filler is one byte shorter than in the test above, so with the newline the file is exactly
// 1048576 bytes: the largest size still read, with no log line.
TEST_F(SettingsFileGuard, FileOfExactlyOneMebibyteIsStillRead) {
    std::string full = "[FMC]\nACTIVE_CDU = R\n; ";
    full.append(1024 * 1024 - full.size() - 1, 'x');
    full += "\n";
    ASSERT_EQ(full.size(), 1024u * 1024u);
    write_file(full);
    LogCapture capture(session.status, /*debug=*/false);
    load_and_start_run(session);
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'R');
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(SettingsFileGuard, ProblemLinesQuoteAtMostEightyCharacters) {
    const std::string word(4000, 'w');
    const std::string cut(80, 'w');
    write_file("[FMC]\n" + word + "\n" + word + " = 1\n" + word + " = 2\n= " + word + "\nDID = " + word +
               "\nATC_KEY = " + word + "\n[" + word + "]\n[" + word + "]\n");
    LogCapture capture(session.status, /*debug=*/false);
    load_and_start_run(session);
    const std::string upper_cut(80, 'W');
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "[CONFIG] torvane.ini line 2: '" + cut + "...' is not a section header, a key or a comment; ignored",
                  "[CONFIG] torvane.ini line 4: duplicate key '" + cut + "...' in [FMC]; using the first value",
                  "[CONFIG] torvane.ini line 5: '= " + std::string(78, 'w') + "...' has no key name; ignored",
                  "[CONFIG] torvane.ini line 9: section [" + cut + "...] appears again; its keys are read with the "
                  "first one",
                  "[CONFIG] invalid FMC DID='" + upper_cut + "...'; using 33BB",
                  "[CONFIG] invalid FMC ATC_KEY='" + upper_cut + "...'; using ALTN",
              }));
}

}  // namespace
}  // namespace torvane
