// The instruction exercisers zexdoc and zexall on the core.
#include <cstdio>

#include "support/test_support.h"
#include "zex/cpm_runner.h"

namespace {

#ifdef FG_SANITIZED
constexpr int GROUP_LIMIT = 12;  // the sanitizer build runs the first groups only (BIT n,r among them)
#else
constexpr int GROUP_LIMIT = 0;
#endif

// The groups the program announces: its "<name>....$" strings.
size_t count_groups(const std::vector<uint8_t>& program) {
    std::string image(program.begin(), program.end());
    size_t count = 0;
    for (size_t pos = image.find("....$"); pos != std::string::npos; pos = image.find("....$", pos + 5)) count++;
    return count;
}

std::vector<ResultLine> run_exerciser(const std::string& path, size_t& groups) {
    auto program = read_file_bytes(path);
    groups = GROUP_LIMIT ? size_t(GROUP_LIMIT) : count_groups(program);
    load_cpm_program(program);
    CpmRun run = run_cpm_program(UINT64_MAX, GROUP_LIMIT);
    std::printf("%s", run.output.c_str());
    if (GROUP_LIMIT != 0) std::printf("shortened: only the first %d groups run in this build\n", GROUP_LIMIT);
    else EXPECT_TRUE(run.finished) << "the program did not return to 0x0000";
    return result_lines(run.output);
}

TEST(Zex, ZexdocPassesEveryGroup) {
    std::string path = shared_file("testdata/zex/zexdoc.com");
    REQUIRE_FILE(path, "zexdoc.com");
    size_t expected = 0;
    auto lines = run_exerciser(path, expected);
    ASSERT_GT(expected, 0u);
    ASSERT_EQ(lines.size(), expected);
    for (const auto& line : lines) EXPECT_TRUE(line.ok) << line.group;
}

// BIT n,r takes flags 5 and 3 from (r AND 1 << n), so exactly that group
// differs from the real chip in zexall.
TEST(Zex, ZexallFailsOnlyTheBitGroup) {
    std::string path = shared_file("testdata/zex/zexall.com");
    REQUIRE_FILE(path, "zexall.com");
    size_t expected = 0;
    auto lines = run_exerciser(path, expected);
    ASSERT_GT(expected, 0u);
    ASSERT_EQ(lines.size(), expected);
    std::vector<std::string> failed;
    for (const auto& line : lines)
        if (!line.ok) failed.push_back(line.group);
    if (GROUP_LIMIT == 0) {
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0], "bit n,<b,c,d,e,h,l,(hl),a>");
    } else {
        for (const auto& g : failed) EXPECT_EQ(g, "bit n,<b,c,d,e,h,l,(hl),a>");
    }
}

}  // namespace
