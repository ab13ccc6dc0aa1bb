// The line parser, the value pre-reading, the readers and the two-stage
// reading through ferg.cfg.
#include "config_fixture.h"

#include <filesystem>

namespace {

// One line of input and its expected outcome. With an error set, the parser must throw and the
// remaining fields are not looked at. With a null error, assignment is the value that
// parse_cfg_line must return, and for a blank or comment line key and value must stay empty.
struct LineCase {
    const char* text;
    const char* error;  // message text, or nullptr
    bool assignment;
    const char* key;
    // The value as the parser leaves it: upper-cased when unquoted, unchanged in case when quoted,
    // and with the quote marks still on. The string and path readers take the marks off later.
    const char* value;
};

// Lines as written in a file, and what the parser makes of them.
const LineCase line_cases[] = {
    // Comment and blank lines.
    {"", nullptr, false, "", ""},
    {"   \t ", nullptr, false, "", ""},
    {"// a comment", nullptr, false, "", ""},
    {"   # a comment", nullptr, false, "", ""},
    {"\t; a comment", nullptr, false, "", ""},
    {"  \xB3 box-drawing comment", nullptr, false, "", ""},
    // Key phase errors.
    {"MODEL //x", "syntax error, '=' missing at", false, "", ""},
    {"MODEL # x", "syntax error, '=' missing at", false, "", ""},
    {"MODEL", "syntax error, '=' missing at", false, "", ""},
    {"MODEL  ", "syntax error, '=' missing at", false, "", ""},
    {"=5", "found '=', but variable not found,", false, "", ""},
    {"SKIP FRAMES=5", "syntax error (missing '='?),", false, "", ""},
    {"SKIP_FRAMES=", "value missing,", false, "", ""},
    // Value phase errors.
    {"SKIP_FRAMES=   ", "missing value,", false, "", ""},
    {"SKIP_FRAMES= // x", "missing value,", false, "", ""},
    {"SKIP_FRAMES=#", "missing value,", false, "", ""},
    {"SKIP_FRAMES=5 6", "unknown characters at", false, "", ""},
    {"SKIP_FRAMES=5\t6", "unknown characters at", false, "", ""},
    {"SKIP_FRAMES=5=6", "two or more '=' at", false, "", ""},
    {"SNAPDIR=\"a=b\"", "two or more '=' at", false, "", ""},
    {"SNAPDIR=\"a\tb\"", "tabulative in the string,", false, "", ""},
    {"SNAPDIR=ab\"c", "can't evaluate ,", false, "", ""},
    {"SNAPDIR=\"ab\"\"", "can't evaluate ,", false, "", ""},
    {"SNAPDIR=\"ab\"c", "unknown characters at", false, "", ""},
    {"SNAPDIR=\"ab\" //x", "unknown characters at", false, "", ""},
    {"SNAPDIR=\"ab\"//x", "unknown characters at", false, "", ""},
    // Assignments: case, blanks, quotes and the comment that ends a value.
    {"skip_frames = 5", nullptr, true, "SKIP_FRAMES", "5"},
    {"\tSKIP_FRAMES\t=\t5\t", nullptr, true, "SKIP_FRAMES", "5"},
    {"SKIP_FRAMES=5 # five", nullptr, true, "SKIP_FRAMES", "5"},
    {"SKIP_FRAMES=5//five", nullptr, true, "SKIP_FRAMES", "5"},
    {"SKIP_FRAMES=5 //five", nullptr, true, "SKIP_FRAMES", "5"},
    {"SKIP_FRAMES=5;five", nullptr, true, "SKIP_FRAMES", "5"},
    {"snapdir=c:\\games\\", nullptr, true, "SNAPDIR", "C:\\GAMES\\"},
    {"SNAPDIR=\"Mixed Case\\\"", nullptr, true, "SNAPDIR", "\"Mixed Case\\\""},
    {"SNAPDIR=\"ab\" # note", nullptr, true, "SNAPDIR", "\"ab\""},
    {"SNAPDIR=\"a#b\"", nullptr, true, "SNAPDIR", "\"a"},
    {"SNAPDIR=\"a//b\"", nullptr, true, "SNAPDIR", "\"a"},
    {"SNAPDIR=a/b", nullptr, true, "SNAPDIR", "A/B"},
};

TEST(ConfigLineParser, LinesAsTable) {
    for (const LineCase& c : line_cases) {
        // The input text is added to each failure message, since the rows share the same checks
        // and could not be told apart otherwise.
        SCOPED_TRACE(c.text);
        // A fresh line for each row, so that a key or value left by an earlier row can neither
        // satisfy nor spoil the checks.
        ConfigLine line;
        line.error_prefix = "P:";
        if (c.error) {
            try {
                parse_cfg_line(line, 7, c.text);
                // This records the failure without leaving the test, so the remaining rows still
                // run.
                ADD_FAILURE() << "no error";
            } catch (const FatalError& e) {
                EXPECT_EQ(e.what(), std::string("P:") + c.error + " line 7.");
            }
            continue;
        }
        EXPECT_EQ(parse_cfg_line(line, 7, c.text), c.assignment);
        EXPECT_EQ(line.key, c.key);
        EXPECT_EQ(line.value, c.value);
        // The suffix is set for comment and blank lines too. The value readers run after the
        // parser and end their own messages with it.
        EXPECT_EQ(line.line_suffix, " line 7.");
    }
}

TEST(ConfigLineParser, PreReadsDecimalHexAndSwitch) {
    // The parser reads every value in three ways at once, without knowing which one the key needs.
    // Text that doesn't fit a reading is no error here: the numbers fall back to 0 and the switch
    // to 0xFF, which means neither yes nor no.
    struct Case {
        const char* value;
        // Both readings check the limit before taking a digit, not after. 655359 stops at 65535,
        // while 7000 still lets one more digit in and becomes 70000. The result can therefore
        // exceed 16 bits and needs the wider type.
        uint32_t number, hex;
        uint8_t sw;
    } cases[] = {
        {"12ABC", 12, 0x12ABC, 0xFF},   // leading digits only; hex takes letters too
        {"ABC", 0, 0xABC, 0xFF},        // no digits: 0
        {"\"12\"", 0, 0, 0xFF},         // the quote comes first
        {"655359", 65535, 0x65535, 0xFF},  // no digit after 65535 is reached
        {"70000", 70000, 0x70000, 0xFF},   // 7000 is still below 65535
        {"FFFFF", 0, 0xFFFF, 0xFF},
        {"0X3F8", 0, 0, 0xFF},          // a prefix stops the hex reading at once
        {"YES", 0, 0, 1},
        {"Y", 0, 0, 1},
        {"1", 1, 1, 1},
        {"NO", 0, 0, 0},
        {"N", 0, 0, 0},
        {"0", 0, 0, 0},
        {"-1", 0, 0, 0},
        {"ON", 0, 0, 0xFF},
        {"YESS", 0, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ConfigLine line;
        // Every row must count as an assignment, even one whose value is useless as a number;
        // range and type are left to the code that applies the key.
        ASSERT_TRUE(parse_cfg_line(line, 1, std::string("K=") + c.value));
        EXPECT_EQ(line.number, c.number);
        EXPECT_EQ(line.hex_number, c.hex);
        EXPECT_EQ(line.switch_value, c.sw);
    }
}

// One ConfigLine serves all three parses, so this also shows that each parse replaces the readings
// of the one before: the switch goes from 1 to 0xFF.
TEST(ConfigLineParser, NumbersAndSwitchesAreUpperCasedUnlessQuoted) {
    ConfigLine line;
    ASSERT_TRUE(parse_cfg_line(line, 1, "K=yes"));
    EXPECT_EQ(line.switch_value, 1);
    // The value stays "yes" with its quote marks and small letters, which matches none of the
    // switch words.
    ASSERT_TRUE(parse_cfg_line(line, 1, "K=\"yes\""));
    EXPECT_EQ(line.switch_value, 0xFF);
    ASSERT_TRUE(parse_cfg_line(line, 1, "K=3f8"));
    EXPECT_EQ(line.hex_number, 0x3F8u);
}

TEST(ConfigLineParser, LongLineIsCutTo255Characters) {
    // The '6' past the cut would be "unknown characters at".
    std::string text = "SKIP_FRAMES=5";
    // The text before this is 13 characters long, so 242 blanks are added and the '6' becomes
    // character 256, the first one past the cut.
    text.resize(255, ' ');
    text += "6 and more text that is never read";
    ConfigLine line;
    ASSERT_TRUE(parse_cfg_line(line, 1, text));
    // The blanks that fill the line up to the cut are not part of the value.
    EXPECT_EQ(line.value, "5");
}

TEST(ConfigReaders, StringAndPathDropQuotesAndOneBackslash) {
    struct Case {
        const char* line;
        const char* text;
        const char* path;
    } cases[] = {
        {"K=\"C:\\Games\\Snaps\\\"", "C:\\Games\\Snaps\\", "C:\\Games\\Snaps"},
        {"K=C:\\Games\\Snaps\\", "C:\\GAMES\\SNAPS\\", "C:\\GAMES\\SNAPS"},
        {"K=DIR\\\\", "DIR\\\\", "DIR\\"},
        {"K=\"\"", "", ""},
        {"K=\"a#b\"", "a", "a"},
        {"K=plain", "PLAIN", "PLAIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConfigLine line;
        ASSERT_TRUE(parse_cfg_line(line, 1, c.line));
        // Both targets start with text in them, so the empty-value row passes only if the readers
        // really store an empty string.
        std::string text = "x", path = "x";
        parse_cfg_string(line, text);
        parse_cfg_path(line, path);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(path, c.path);
    }
    ConfigLine line;
    line.error_prefix = "P:";
    // The parser accepts a lone quote mark, and the string reader is the one that rejects it. A
    // missing end quote is not an error in itself: "a#b" is cut to a quote and an a, and still
    // reads as a.
    ASSERT_TRUE(parse_cfg_line(line, 3, "K=\""));
    std::string text;
    try {
        parse_cfg_string(line, text);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "P:\" missing, line 3.");
    }
}

TEST(ConfigReaders, BinaryDigitsBelow256) {
    // The limit is on the value and not on the number of digits: nine digits are fine in
    // 011111111, which is 255, but 100000000 is 256 and fails.
    struct Case {
        const char* value;
        int result;  // -1: "invalid binary value,"
    } cases[] = {
        {"0", 0},          {"100", 4},          {"11111111", 255}, {"011111111", 255},
        {"100000000", -1}, {"2", -1},           {"10A", -1},       {"\"1\"", -1},
        // Seventeen digits would wrap a 16-bit count round to 0.
        {"10000000000000000", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ConfigLine line;
        line.error_prefix = "P:";
        ASSERT_TRUE(parse_cfg_line(line, 2, std::string("K=") + c.value));
        // No row expects 0x55, so a target that was not written can be told from one that was.
        uint8_t target = 0x55;
        if (c.result < 0) {
            try {
                parse_cfg_binary(line, target);
                ADD_FAILURE() << "no error";
            } catch (const FatalError& e) {
                EXPECT_STREQ(e.what(), "P:invalid binary value, line 2.");
            }
            // A rejected value must leave the setting as it was, with no partly read number in it.
            EXPECT_EQ(target, 0x55);
        } else {
            parse_cfg_binary(line, target);
            EXPECT_EQ(target, c.result);
        }
    }
}

using ConfigFile = ConfigTest;

TEST_F(ConfigFile, LinkFileStopsAtItsConfigLine) {
    // The MODEL line stands after CONFIG, where reading of the link file has to end. An empty list
    // of action calls shows that it was not applied.
    write_file_text(dir.file("ferg.cfg"), "// the link\nCONFIG=main.cfg\nMODEL=KAY\n");
    write_file_text(dir.file("main.cfg"), "SKIP_FRAMES=7\n");
    read_config();
    EXPECT_EQ(skip_frames, 7);
    // The streamed text is evaluated only when the check fails, so the first element is not
    // touched while the list is empty.
    EXPECT_TRUE(action_calls.empty()) << action_calls[0];
}

TEST_F(ConfigFile, LinkFileMessages) {
    // Each message is compared whole. A name without quotes is reported in upper case, as
    // MISSING.CFG, and a quoted one as written, as sub.
    struct Case {
        const char* link;  // nullptr: no ferg.cfg at all
        const char* message;
    } cases[] = {
        {nullptr, " Can't load ferg.cfg"},
        {"MODEL=KAY\nCONFIG=main.cfg\n", " FERG.CFG Error: invalid file ferg.cfg, line 1."},
        {"# only a comment\nCONFIG\n", " FERG.CFG Error: syntax error, '=' missing at line 2."},
        {"// nothing here\n", " No link to config file in ferg.cfg"},
        {"CONFIG=\"\"\n", " No link to config file in ferg.cfg"},
        {"CONFIG=missing.cfg\n", " Cant find MISSING.CFG"},
        {"CONFIG=\"sub\"\n", " Cant find sub"},  // a directory is not a file
    };
    std::filesystem::create_directory(dir.file("sub"));
    // The target exists, so the second row fails because of the MODEL line before CONFIG and not
    // for want of a file.
    write_file_text(dir.file("main.cfg"), "SKIP_FRAMES=7\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The file of the previous row has to go, or a row without a link file would read that
        // one. Removing a file that isn't there is no error.
        std::filesystem::remove(dir.file("ferg.cfg"));
        if (c.link) write_file_text(dir.file("ferg.cfg"), c.link);
        EXPECT_EQ(config_error(), c.message);
    }
}

TEST_F(ConfigFile, UpperCasedNamesAreFoundWhateverTheirCase) {
    // CONFIG=main.cfg reads as MAIN.CFG; the file on disk is Main.Cfg.
    std::filesystem::create_directory(dir.file("Conf"));
    // The folder name is matched without regard to case as well, and the backslash is taken as a
    // separator on a system that uses slashes.
    write_file_text(dir.file("FERG.CFG"), "CONFIG=conf\\main.cfg\n");
    write_file_text(dir.file("Conf/Main.Cfg"), "SKIP_FRAMES=9\n");
    read_config();
    EXPECT_EQ(skip_frames, 9);
}

TEST_F(ConfigFile, ErrorsNameTheLineCountingBlankAndCommentLines) {
    EXPECT_EQ(main_cfg_error("\n// comment\nSKIP_FRAMES=1\n\nSKIP_FRAMES=255\n"),
              CFG_PREFIX + "bad value at line 5.");
    // CONFIG is understood in the link file only; in the main configuration it is an unknown key.
    EXPECT_EQ(main_cfg_error("SKIP_FRAMES=1\nCONFIG=other.cfg\n"), CFG_PREFIX + "unknown parameter at line 2.");
    // A carriage return before the line end must not count as part of the value, nor as an extra
    // line.
    EXPECT_EQ(main_cfg_error("SKIP_FRAMES=1\r\nSKIP_FRAMES 2\r\n"), CFG_PREFIX + "syntax error (missing '='?), line 2.");
}

TEST_F(ConfigFile, LongFileLineIsCutTo255Characters) {
    std::string line = "SKIP_FRAMES=5";
    line.resize(255, ' ');
    // The rest of an overlong line is dropped up to its line end. Read as a line of its own, the
    // "6" would fail for its missing '='.
    read_main_cfg(line + "6\nMCI_BUFFERS=3");
    EXPECT_EQ(skip_frames, 5);
    EXPECT_EQ(mci_buffers, 3);  // a last line without a line end is read
}

TEST_F(ConfigFile, LaterLineOfAKeyWins) {
    read_main_cfg("JOYTYPE=2\nJOYTYPE=3\n");
    EXPECT_EQ(joystick_type, 3);
}

}  // namespace
