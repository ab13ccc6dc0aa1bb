// The instruction exercisers zexdoc and zexall on the core.
#include <cstdio>

#include "cpu/dispatch_patches.h"
#include "frontend/settings.h"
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

// The handler sets a machine can run: plain (KAY-1024, Profi), the write
// twins (Pentagon, Scorpion) and both lists (the Sinclair family). The
// exact sets run in contended RAM, so every twin's access looks up its
// (zero) delay.
enum HandlerSet { PLAIN_SET, WRITE_TWINS_SET, ALL_TWINS_SET };

std::vector<ResultLine> run_exerciser(const std::string& path, size_t& groups, HandlerSet set) {
    auto program = read_file_bytes(path);
    groups = GROUP_LIMIT ? size_t(GROUP_LIMIT) : count_groups(program);
    load_cpm_program(program, set == PLAIN_SET ? 0 : 4);
    if (set != PLAIN_SET) {
        machine_model = set == ALL_TWINS_SET ? MODEL_SINCLAIR : MODEL_PENTAGON;
        perfect_video = 1;
        install_dispatch_patches(PATCHES_EXACT_TIMING);
    }
    CpmRun run = run_cpm_program(UINT64_MAX, GROUP_LIMIT);
    perfect_video = 0;
    build_dispatch_tables();
    std::printf("%s", run.output.c_str());
    if (GROUP_LIMIT != 0) std::printf("shortened: only the first %d groups run in this build\n", GROUP_LIMIT);
    else EXPECT_TRUE(run.finished) << "the program did not return to 0x0000";
    return result_lines(run.output);
}

struct Zex : ::testing::TestWithParam<HandlerSet> {};

TEST_P(Zex, ZexdocPassesEveryGroup) {
    std::string path = shared_file("testdata/zex/zexdoc.com");
    REQUIRE_FILE(path, "zexdoc.com");
    size_t expected = 0;
    auto lines = run_exerciser(path, expected, GetParam());
    ASSERT_GT(expected, 0u);
    ASSERT_EQ(lines.size(), expected);
    for (const auto& line : lines) EXPECT_TRUE(line.ok) << line.group;
}

// BIT n,r takes flags 5 and 3 from (r AND 1 << n), so exactly that group
// differs from the real chip in zexall.
TEST_P(Zex, ZexallFailsOnlyTheBitGroup) {
    std::string path = shared_file("testdata/zex/zexall.com");
    REQUIRE_FILE(path, "zexall.com");
    size_t expected = 0;
    auto lines = run_exerciser(path, expected, GetParam());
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

std::string handler_set_name(const ::testing::TestParamInfo<HandlerSet>& info) {
    static const char* const names[] = {"plain", "write_twins", "all_twins"};
    return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(HandlerSets, Zex, ::testing::Values(PLAIN_SET, WRITE_TWINS_SET, ALL_TWINS_SET),
                         handler_set_name);

}  // namespace
