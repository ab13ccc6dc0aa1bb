// Writes the two-operand flag tables as C++ read-only data, filled by the
// builders of src/cpu/flags.cpp, so that the program loads only the pages a
// Z80 program touches instead of filling a megabyte at every start.
//
//   flag_tables OUT.cpp
#include <cstdint>
#include <cstdio>
#include <string>

#include "cpu/flags.h"

namespace {

template <typename T, size_t N>
void write_table(std::FILE* out, const char* type, const char* name, const T (&table)[N]) {
    std::fprintf(out, "\nalignas(64) const %s %s[%zu] = {", type, name, N);
    for (size_t i = 0; i < N; i++) std::fprintf(out, "%s%u,", i % 32 ? "" : "\n", unsigned(table[i]));
    std::fprintf(out, "\n};\n");
}

// Static: 1 MB, too much for the stack.
uint16_t add[65536], sub[65536], daa[65536], adc[2 * 65536], sbc[2 * 65536];
uint8_t cp[65536];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: flag_tables OUT.cpp\n");
        return 2;
    }
    std::string path = argv[1], temp = path + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "flag_tables: cannot write %s\n", temp.c_str());
        return 1;
    }
    build_add_table(add);
    build_sub_table(sub);
    build_cp_table(cp);
    build_adc_tables(adc);
    build_sbc_tables(sbc);
    build_daa_table(daa);
    std::fprintf(out, "// Made by tools/flag_tables.cpp from the builders in src/cpu/flags.cpp.\n");
    std::fprintf(out, "#include \"cpu/flags.h\"\n");
    write_table(out, "uint16_t", "add_table", add);
    write_table(out, "uint16_t", "sub_table", sub);
    write_table(out, "uint8_t", "cp_flags", cp);
    write_table(out, "uint16_t", "adc_table", adc);
    write_table(out, "uint16_t", "sbc_table", sbc);
    write_table(out, "uint16_t", "daa_table", daa);
    bool ok = std::fclose(out) == 0 && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "flag_tables: cannot write %s\n", path.c_str());
    return ok ? 0 : 1;
}
