// The command line: loaders by ending, the four drives, -bench and the SLT state.
#include "frontend/command_line.h"

#include "frontend/fatal_error.h"
#include "frontend/load_media.h"
#include "machine/frame.h"
#include "machine/startup.h"
#include "media/z80_snapshot.h"
#include "platform/host_files.h"

#include "support/test_support.h"

namespace {

// One entry per loader call, in call order, so a comparison checks the sequence as well as the
// arguments.
std::vector<std::string> loads;
// What load_z80 leaves for the caller.
uint8_t z80_asks_replay = 0;

// Drive numbers start at 0, so d = 0 is recorded as A and d = 3 as D.
void rec_trd(const std::string& p, uint8_t d) { loads.push_back("trd " + p + " " + char('A' + d)); }
void rec_scl(const std::string& p, uint8_t d) { loads.push_back("scl " + p + " " + char('A' + d)); }
void rec_wav(const std::string& p) { loads.push_back("wav " + p); }
void rec_voc(const std::string& p) { loads.push_back("voc " + p); }
void rec_sna(const std::string& p) { loads.push_back("sna " + p); }
void rec_prg(const std::string& p) { loads.push_back("prg " + p); }
void rec_ach(const std::string& p) { loads.push_back("ach " + p); }
void rec_sit(const std::string& p) { loads.push_back("sit " + p); }
void rec_sp(const std::string& p) { loads.push_back("sp " + p); }
// Notes whether slt_loaded was already set when the loader ran, then leaves the replay request
// that parse_command_line looks at after the call.
void rec_z80(const std::string& p) {
    loads.push_back("z80 " + p + (slt_loaded ? " slt" : ""));
    replay_ports_pending = z80_asks_replay;
}
void rec_tap(const std::string& p) { loads.push_back("tap " + p); }
void rec_replay() { loads.push_back("replay_paging_ports"); }

class CommandLine : public ::testing::Test {
protected:
    // The parser leaves its results in globals that outlive a test, so they are cleared here. The
    // real loaders are saved first, for TearDown to put back.
    void SetUp() override {
        saved = media_loaders;
        // Filled by position, so the order must match the members of MediaLoaders.
        media_loaders = {rec_trd, rec_scl, rec_wav, rec_voc, rec_sna, rec_prg,
                                rec_ach, rec_sit, rec_sp,  rec_z80, rec_tap, rec_replay};
        loads.clear();
        z80_asks_replay = 0;
        slt_loaded = 0;
        slt_path.clear();
        snapshot_loaded = 0;
        benchmark_mode = 0;
        replay_ports_pending = 0;
    }
    void TearDown() override { media_loaders = saved; }

    // Runs the command line; the fatal message, or "".
    std::string run(std::vector<std::string> args) {
        args.insert(args.begin(), "ferroglyph");
        // argv points into the strings held by args, so args must not change once the loop below
        // has run. There is no closing null entry; the count bounds the list.
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        try {
            parse_command_line(int(argv.size()), argv.data());
        } catch (const FatalError& e) {
            return e.what();
        }
        return "";
    }

    MediaLoaders saved{};
};

TEST_F(CommandLine, NoArgumentsLoadNothing) {
    EXPECT_EQ(run({}), "");
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(snapshot_loaded, 0);
}

// The fifth image stops the parse, so late.tap is never loaded. The second run shows that drive
// counting starts again with each call: 1.scl to 4.scl are accepted before 5.scl is refused.
TEST_F(CommandLine, DiskImagesFillFourDrivesThenAFifthIsRefused) {
    EXPECT_EQ(run({"game.trd", "work.scl", "a.trd", "b.TRD", "e.trd", "late.tap"}), "Invalid option - e.trd");
    std::vector<std::string> expected = {"trd game.trd A", "scl work.scl B", "trd a.trd C", "trd b.TRD D"};
    EXPECT_EQ(loads, expected);  // loaded before the refusal; nothing after it
    EXPECT_EQ(run({"1.scl", "2.scl", "3.scl", "4.scl", "5.scl"}), "Invalid option - 5.scl");
}

TEST_F(CommandLine, EndingsAreComparedInUpperCase) {
    EXPECT_EQ(run({"GAME.Z80", "game.z80", "x.Sna", "t.Tap", "s.wAv", "v.voc", "p.prg", "a.ACH", "i.sit", "x.sp",
                   "dir/Y.SP"}),
              "");
    std::vector<std::string> expected = {"z80 GAME.Z80", "z80 game.z80", "sna x.Sna", "tap t.Tap", "wav s.wAv",
                                         "voc v.voc",    "prg p.prg",    "ach a.ACH", "sit i.sit", "sp x.sp",
                                         "sp dir/Y.SP"};
    EXPECT_EQ(loads, expected);
    EXPECT_EQ(snapshot_loaded, 1);
}

// A bare ending without a name is refused in either case, and -bench is matched exactly, unlike
// the file endings.
TEST_F(CommandLine, UnrecognisedArguments) {
    struct Case {
        const char* arg;
    } cases[] = {{".TAP"}, {".sp"}, {"-BENCH"}, {"-bench2"}, {"game.rom"}, {"game"}, {"game.tzx"}, {".Z80"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(run({c.arg}), std::string("Invalid option - ") + c.arg);
    }
    EXPECT_TRUE(loads.empty());
}

TEST_F(CommandLine, BenchSwitchesOnTheBenchmark) {
    EXPECT_EQ(run({"-bench", "game.trd"}), "");
    EXPECT_EQ(benchmark_mode, 1);
    EXPECT_EQ(snapshot_loaded, 0);  // a disk image is no snapshot
}

// level.slt is never created, because the recorder opens nothing; the temporary directory just
// fixes what the full path is made from.
TEST_F(CommandLine, SltStateSurvivesATapeOnly) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    EXPECT_EQ(run({"level.slt", "next.tap"}), "");
    EXPECT_EQ(slt_loaded, 1);
    EXPECT_EQ(slt_path, host_full_path("level.slt"));
    EXPECT_EQ(slt_path.front(), '/');
    std::vector<std::string> expected = {"z80 level.slt slt", "tap next.tap"};
    EXPECT_EQ(loads, expected);

    // Each run loads level.slt again, so the state is set before the second file clears it. A
    // following .z80 clears it too, although SLT files use the same loader.
    for (const char* other : {"a.trd", "a.scl", "a.wav", "a.voc", "a.sna", "a.prg", "a.ach", "a.sit", "a.sp", "a.z80"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(run({"level.slt", other}), "");
        EXPECT_EQ(slt_loaded, 0);
        EXPECT_EQ(slt_path, "");
    }
}

TEST_F(CommandLine, Z80ReplaysThePagingPortsWhenTheLoaderAsks) {
    z80_asks_replay = 1;
    EXPECT_EQ(run({"own.z80"}), "");
    std::vector<std::string> expected = {"z80 own.z80", "replay_paging_ports"};
    EXPECT_EQ(loads, expected);
    // rec_replay does not touch the flag, so a 0 here shows that the parser cleared it.
    EXPECT_EQ(replay_ports_pending, 0);

    loads.clear();
    z80_asks_replay = 0;
    EXPECT_EQ(run({"plain.z80"}), "");
    EXPECT_EQ(loads, std::vector<std::string>{"z80 plain.z80"});
}

}  // namespace
