// The file browser's list of a directory of 100,000 entries reported in
// name order, in reverse and shuffled, against a plain sort of the same
// names (which the tree's order must not be replaced by, but whose cost is
// the mark): medians of five runs and `<order> ratio=`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frontend/dir_list.h"
#include "frontend/menus.h"

namespace {

constexpr uint32_t ENTRIES = 100'000;
constexpr int RUNS = 5;

std::vector<HostDirectoryEntry> reported;

int report(const std::string&, std::vector<HostDirectoryEntry>& entries) {
    entries = reported;
    return 0;
}

template <class F>
double median_seconds(F run) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[RUNS / 2];
}

std::string folded(const std::string& name) {
    std::string key;
    for (char c : name.substr(0, name.rfind('.'))) key += char(fold_name_char(uint8_t(c)));
    return key;
}

}  // namespace

int main() {
    host_directory_reader = report;
    browser_filter = 1;
    std::vector<HostDirectoryEntry> names;
    for (uint32_t i = 0; i < ENTRIES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "G%06u.TAP", i);
        names.push_back({name, 0, i, 0});
    }
    struct Order {
        const char* name;
        std::vector<HostDirectoryEntry> entries;
    } orders[] = {{"ascending", names}, {"descending", {names.rbegin(), names.rend()}}, {"shuffled", names}};
    std::shuffle(orders[2].entries.begin(), orders[2].entries.end(), std::mt19937(15));

    for (const Order& order : orders) {
        reported = order.entries;
        double ours = median_seconds([] {
            free_file_list();
            build_file_list();
        });
        double peer = median_seconds([&] {
            std::vector<std::pair<std::string, std::string>> keyed;
            for (const auto& e : order.entries) keyed.emplace_back(folded(e.name), e.name);
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        });
        std::printf("%s: %u entries listed in %.4f s, sorted in %.4f s\n", order.name, file_list_count, ours, peer);
        std::printf("%s ratio=%.2f\n", order.name, ours / peer);
    }
    free_file_list();
    return 0;
}
