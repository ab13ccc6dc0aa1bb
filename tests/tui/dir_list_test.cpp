// The directory lists behind the file browser: the tree's order, the two
// filters, and lists of any size and shape.
#include <deque>
#include <random>

#include "browser_fixture.h"

namespace {

using DirLists = BrowserTest;

// The order of reports decides ties, so each list is built from a fixed one. Entries missing from
// report_first follow in name order.
TEST_F(DirLists, DirectoriesFirstThenNamesAsTheTreeOrdersThem) {
    make_files(dir.path(), {"game.tap", "Game.z80", "readme.txt"});
    make_dir(dir.file("DOCS"));
    // The one of two equal name parts that the search reports later is
    // listed first; the extension takes no part.
    report_first = {"game.tap", "Game.z80", "DOCS", "..", "readme.txt"};
    // game.tap is reported before Game.z80 and their name parts are equal without regard to case,
    // so Game.z80 comes first. The swapped reports below must swap the two.
    EXPECT_EQ(list_of(1), (std::vector<std::string>{"[..]", "[DOCS]", "Game.z80", "game.tap"}));
    report_first = {"Game.z80", "game.tap"};
    EXPECT_EQ(list_of(1), (std::vector<std::string>{"[..]", "[DOCS]", "game.tap", "Game.z80"}));

    // Name parts are compared over the shorter length only.
    make_files(dir.path(), {"GAMES.TAP", "GAME.TAP", "ABC.SNA", "abd.sna", "zz.z80"});
    make_dir(dir.file("adir"));
    make_dir(dir.file("Zdir"));
    // GAME and GAMES are equal over four letters, so all four such files tie and come out in the
    // reverse of this order. ABC and abd differ in the third letter, and there the reports have no
    // say.
    report_first = {"zz.z80", "GAME.TAP", "GAMES.TAP", "abd.sna", "ABC.SNA", "Zdir", "adir", "game.tap", "Game.z80"};
    EXPECT_EQ(list_of(1), (std::vector<std::string>{"[..]", "[adir]", "[DOCS]", "[Zdir]", "ABC.SNA", "abd.sna",
                                                    "Game.z80", "game.tap", "GAMES.TAP", "GAME.TAP", "zz.z80"}));
    EXPECT_EQ(dir_list.error, 0);
    EXPECT_EQ(dir_list.volume_label, "No Volume Label");
    EXPECT_EQ(dir_list.drive_spec, "C:");
}

TEST_F(DirLists, FiltersKeepTheirTypesFromFiveCharactersOn) {
    // The ending decides, with or without a dot: NOTAP and XXTRD pass. AB.SP has the five
    // characters needed, A.SP and .trd only four. X.TAP.BAK fails because TAP is not at its end.
    const struct {
        const char* name;
        bool snapshots, disks;
    } cases[] = {
        {"G.SNA", true, false}, {"AB.SP", true, false}, {"G.PRG", true, false}, {"g.ach", true, false},
        {"G.SIT", true, false}, {"G.TAP", true, false}, {"G.VOC", true, false}, {"G.WAV", true, false},
        {"G.Z80", true, false}, {"G.SLT", true, false}, {"NOTAP", true, false}, {"A.SP", false, false},
        {"X.TAP.BAK", false, false}, {"G.TXT", false, false}, {"G.SCL", false, true}, {"d.trd", false, true},
        {".trd", false, false}, {"A.TR", false, false}, {"XXTRD", false, true},
    };
    for (const auto& c : cases) make_files(dir.path(), {c.name});
    make_dir(dir.file("A"));
    make_dir(dir.file("X.TAP"));
    // Filter 1 keeps the snapshot column and filter 2 the disk column, both over the same
    // directory.
    for (uint8_t filter : {1, 2}) {
        std::vector<std::string> names = list_of(filter);
        for (const auto& c : cases) {
            bool listed = std::find(names.begin(), names.end(), c.name) != names.end();
            EXPECT_EQ(listed, filter == 1 ? c.snapshots : c.disks) << c.name << " filter " << int(filter);
        }
        // Directories of any name, but never ".".
        EXPECT_EQ(names[0], "[..]");
        EXPECT_EQ(std::count(names.begin(), names.end(), "[A]"), 1);
        // A directory whose name looks like a tape file must appear under the disk filter as well.
        EXPECT_EQ(std::count(names.begin(), names.end(), "[X.TAP]"), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), "[.]"), 0);
    }
    // This walks the list left by the last round, the one for filter 2.
    for (const FileListEntry* e = file_list_head; e; e = e->next) EXPECT_EQ(e->flags & FILE_FLAG_ARCHIVE, 0u);
}

// The tree as the plain walk from the root builds it, one entry after the
// other; the list builder must give the same tree, link for link.
DirectoryNode* walked_tree(const std::vector<HostDirectoryEntry>& entries, std::deque<DirectoryNode>& nodes) {
    // The order comes from node_goes_after itself, so comparing with this tree tests how nodes are
    // linked, not the rule that orders them.
    DirectoryNode* root = nullptr;
    for (const auto& e : entries) {
        if (e.name == ".") continue;
        // link points at the pointer to be filled, so the root and the children of a node need no
        // separate cases.
        DirectoryNode** link = &root;
        while (*link) link = node_goes_after(**link, e) ? &(*link)->right : &(*link)->left;
        // A deque keeps its elements in place when it grows at the end. In a vector, growth would
        // leave the links dangling.
        nodes.push_back({e, nullptr, nullptr});
        *link = &nodes.back();
    }
    return root;
}

bool same_tree(const DirectoryNode* a, const DirectoryNode* b) {
    // Pairs wait on a stack of their own instead of in recursive calls, so a deep tree cannot
    // exhaust the call stack.
    std::vector<std::pair<const DirectoryNode*, const DirectoryNode*>> pending{{a, b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (!x || !y) {
            // Two missing nodes match; one missing node means that the shapes differ.
            if (x != y) return false;
            continue;
        }
        if (x->entry.name != y->entry.name || x->entry.attributes != y->entry.attributes) return false;
        pending.push_back({x->left, y->left});
        pending.push_back({x->right, y->right});
    }
    return true;
}

// The reader is handed only a path and the list to fill, so tests pass it their entries through
// this variable.
std::vector<HostDirectoryEntry> generated;
int report_generated(const std::string&, std::vector<HostDirectoryEntry>& entries) {
    entries = generated;
    return 0;
}

// Names made to meet the corners of the order: shared starts, case, dots
// (the extension starts at the last one), empty name parts and 0xFF bytes.
TEST_F(DirLists, TreeMatchesThePlainWalkForAnyNamesAndOrder) {
    // The fixed seed gives the same names in every run, so a failing round can be repeated by its
    // number.
    std::mt19937 rng(15);
    const std::string fragments[] = {"a", "A", "b", "ab", ".", "..", "\xFF", "\xFE", "z", "0"};
    host_directory_reader = report_generated;
    for (int round = 0; round < 3000; ++round) {
        generated.clear();
        // Between 1 and 40 entries, each with a name of one to five fragments. With so few
        // fragments equal names and equal starts turn up often.
        int count = 1 + int(rng() % 40);
        for (int i = 0; i < count; ++i) {
            std::string name;
            for (int k = int(rng() % 5); k >= 0; --k) name += fragments[rng() % std::size(fragments)];
            uint8_t attributes = rng() % 3 == 0 ? HOST_ATTR_DIRECTORY : 0;
            generated.push_back({name, attributes, uint32_t(i), 0});
        }
        DirectoryList list;
        init_directory_list(list);
        scan_directory(list);
        // The expected tree points into nodes, which therefore has to live until the comparison is
        // done.
        std::deque<DirectoryNode> nodes;
        DirectoryNode* expected = walked_tree(generated, nodes);
        ASSERT_TRUE(same_tree(list.root, expected)) << "round " << round;
        done_directory_list(list);
    }
}

// Puts ".." in front of count files. With a count of 3, descending gives F000002, F000001,
// F000000, and ascending the reverse.
std::vector<HostDirectoryEntry> numbered_entries(uint32_t count, bool descending) {
    std::vector<HostDirectoryEntry> entries{{"..", HOST_ATTR_DIRECTORY, 0, 0}};
    for (uint32_t i = 0; i < count; ++i) {
        char name[16];
        // The longest 32-bit number has 10 digits, which with F, .TAP and the final zero just
        // fills the 16 bytes.
        std::snprintf(name, sizeof name, "F%06u.TAP", descending ? count - 1 - i : i);
        entries.push_back({name, 0, i, 0});
    }
    return entries;
}

// Reported in name order the tree is one long chain: it must not be
// walked down recursively (bench/dir_list_bench times it).
TEST_F(DirLists, AHundredThousandEntriesInNameOrder) {
    host_directory_reader = report_generated;
    browser_filter = 1;
    // Ascending names make a chain to the right, descending ones a chain to the left, and both
    // must give the same ascending list.
    for (bool descending : {false, true}) {
        generated = numbered_entries(100'000, descending);
        free_file_list();
        build_file_list();
        // The files and the "..".
        ASSERT_EQ(file_list_count, 100'001u);
        uint32_t n = 0;
        // Starts behind "..", which as a directory comes first, so that n matches the number in
        // the name.
        for (const FileListEntry* e = file_list_head->next; e; e = e->next, ++n) {
            char want[16];
            std::snprintf(want, sizeof want, "F%06u.TAP", n);
            ASSERT_EQ(e->name, want);
        }
        // The finished list stands alone: the tree it was made from is no longer attached.
        EXPECT_EQ(dir_list.root, nullptr);
    }
}

int unreadable(const std::string&, std::vector<HostDirectoryEntry>& entries) {
    entries.clear();
    return HOST_DIR_ACCESS_DENIED;
}
int vanished(const std::string&, std::vector<HostDirectoryEntry>& entries) {
    entries.clear();
    return HOST_DIR_PATH_NOT_FOUND;
}

// Neither list holds even a "..", because both readers report no entries. Only the refused access
// stays visible as an error, while a missing path is treated like a search without results.
TEST_F(DirLists, UnreadableAndVanishedDirectoriesGiveEmptyLists) {
    host_directory_reader = unreadable;
    EXPECT_TRUE(list_of(1).empty());
    EXPECT_EQ(dir_list.error, HOST_DIR_ACCESS_DENIED);
    host_directory_reader = vanished;
    EXPECT_TRUE(list_of(1).empty());
    EXPECT_EQ(dir_list.error, 0) << "nothing found is no error";
    EXPECT_EQ(dir_list.volume_label, "No Volume Label");
}

TEST_F(DirLists, NamesTooLongForAnEntryAreLeftOutNotCut) {
    host_directory_reader = report_generated;
    // With .TAP the first name has 255 characters and just fits; the second has 256 and is
    // dropped. The entry reported after it must still be listed.
    generated = {{std::string(251, 'L') + ".TAP", 0, 1, 0},
                 {std::string(252, 'M') + ".TAP", 0, 1, 0},
                 {"GAME.TAP", 0, 1, 0}};
    EXPECT_EQ(list_of(1), (std::vector<std::string>{"GAME.TAP", std::string(251, 'L') + ".TAP"}));
}

// The count stops at the first difference or at the end of the shorter text. Case matters here,
// unlike in the order of the list: "a" and "A" share nothing.
TEST_F(DirLists, CommonPrefixLength) {
    const struct {
        const char *a, *b;
        int length;
    } cases[] = {{"", "A", 0}, {"A", "", 0}, {"ABC", "ABD", 2}, {"AB", "ABC", 2},
                 {"ABC", "ABC", 3}, {"a", "A", 0}, {"XYZ", "ABC", 0}};
    for (const auto& c : cases) EXPECT_EQ(common_prefix_length(c.a, c.b), c.length) << c.a << " / " << c.b;
}

}  // namespace
