// The instruction exercisers zexdoc and zexall on the card's Z80, in its
// own memory map with RAM in all four windows.
#include <cstdio>

#include "gs/card_cpm.h"
#include "gs_fixture.h"
#include "support/test_support.h"

namespace {

#ifdef FG_SANITIZED
constexpr int GROUP_LIMIT = 12;  // the sanitizer build runs the first groups only (both BIT groups among them)
#else
constexpr int GROUP_LIMIT = 0;
#endif

class CardZex : public GsTest {
protected:
    // The result line of every group the run reaches, all of them there.
    std::vector<ResultLine> run_exerciser(const std::string& path) {
        auto program = read_file_bytes(path);
        size_t groups = GROUP_LIMIT ? size_t(GROUP_LIMIT) : count_announced_groups(program);
        load_card_cpm_program(program);
        CpmRun run = run_card_cpm_program(UINT64_MAX, GROUP_LIMIT);
        std::printf("%s", run.output.c_str());
        if (GROUP_LIMIT != 0) std::printf("shortened: only the first %d groups run in this build\n", GROUP_LIMIT);
        else EXPECT_TRUE(run.finished) << "the program did not return to 0x0000";
        auto lines = result_lines(run.output);
        EXPECT_GT(groups, 0u);
        EXPECT_EQ(lines.size(), groups);
        return lines;
    }
};

TEST_F(CardZex, ZexdocPassesEveryGroup) {
    std::string path = shared_file("testdata/zex/zexdoc.com");
    REQUIRE_FILE(path, "zexdoc.com");
    for (const auto& line : run_exerciser(path)) EXPECT_TRUE(line.ok) << line.group;
}

// zexall also checks flags 5 and 3, which the card takes from its own
// sources in exactly these groups. "ldd<r> (1)" passes although it runs
// LDD: its operands keep bits 1 and 5 of v + A equal, where the two rules
// agree.
TEST_F(CardZex, ZexallFailsExactlyTheGroupsOfTheCardsFlagRules) {
    const struct {
        const char* group;
        const char* rule;
    } predicted[] = {
        {"bit n,(<ix,iy>+1)", "BIT n,(IX+d): 5 and 3 from the operand AND the tested bit, not from the address"},
        {"bit n,<b,c,d,e,h,l,(hl),a>", "BIT n: 5 and 3 from the operand AND the tested bit, not from the operand "
                                       "(register forms) or MEMPTR (the (HL) form)"},
        {"cpd<r>", "CPD, CPDR: 5 and 3 from A - v - the H register, flag 5 from bit 0"},
        {"cpi<r>", "CPI, CPIR: as CPD"},
        {"ldd<r> (2)", "LDD, LDDR: flag 5 from bit 5 of v + A, not bit 1"},
        {"ldi<r> (1)", "LDI, LDIR: flag 5 from bit 5 of v + A, not bit 1"},
        {"ldi<r> (2)", "LDI, LDIR: as above"},
    };
    std::string path = shared_file("testdata/zex/zexall.com");
    REQUIRE_FILE(path, "zexall.com");
    for (const auto& line : run_exerciser(path)) {
        const char* rule = nullptr;
        for (const auto& p : predicted)
            if (line.group == p.group) rule = p.rule;
        if (rule) EXPECT_FALSE(line.ok) << line.group << " passes, although " << rule;
        else EXPECT_TRUE(line.ok) << line.group << " fails without a rule that predicts it";
    }
}

}  // namespace
