// Speed of the main Z80 core against libz80ex on the same slice of zexdoc.
#include <z80ex.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/zex/cpm_runner.h"

namespace {

// A slice of zexdoc's first 4.2 billion T-states, in chunks.
constexpr uint64_t CHUNK_TSTATES = 64ull << 20;
// 64 chunks of 67,108,864 T-states make 4,294,967,296 for each core, one more than 32 bits can
// hold, so the totals are kept in uint64_t.
constexpr int CHUNKS = 64;

// The command line wins over FG_SHARED_DIR, and an empty variable counts as unset. Whether the
// file exists is only found out when main opens it.
std::string find_zexdoc(int argc, char** argv) {
    if (argc > 1) return argv[1];
    if (const char* dir = std::getenv("FG_SHARED_DIR"); dir && *dir) return std::string(dir) + "/testdata/zex/zexdoc.com";
    return std::string(FG_SOURCE_DIR) + "/../shared/testdata/zex/zexdoc.com";
}

struct PeerMachine {
    uint8_t mem[0x10000];
    bool finished = false;
    std::string output;
};

// Stands in for CP/M on opcode fetches, so data reads of the same addresses have no side effect. A
// fetch at 0 ends the run; one at 5 is a system call with its number in C: 2 prints the character
// in E, 9 the text at DE up to '$'. The byte is still returned, so the RET at 5 takes the program
// back to its caller.
Z80EX_BYTE peer_read(Z80EX_CONTEXT* ctx, Z80EX_WORD addr, int m1, void* data) {
    auto* m = static_cast<PeerMachine*>(data);
    if (m1 && addr < 8) {
        if (addr == 0) m->finished = true;
        if (addr == 5) {
            uint16_t de = z80ex_get_reg(ctx, regDE);
            if ((z80ex_get_reg(ctx, regBC) & 0xFF) == 2) m->output += char(de & 0xFF);
            if ((z80ex_get_reg(ctx, regBC) & 0xFF) == 9)
                for (uint16_t a = de; m->mem[a] != '$'; a++) m->output += char(m->mem[a]);
        }
    }
    return m->mem[addr];
}
void peer_write(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* data) {
    static_cast<PeerMachine*>(data)->mem[addr] = value;
}
Z80EX_BYTE peer_port_read(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void peer_port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE peer_int_read(Z80EX_CONTEXT*, void*) { return 0xFF; }

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = find_zexdoc(argc, argv);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zexdoc.com not found at %s\n", path.c_str());
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The two cores run the same slice in alternating chunks and the times
    // are summed, so both see the same (shared, noisy) host on average.
    load_cpm_program(program);
    // The empty parentheses zero mem, which has no initialiser of its own.
    auto* peer = new PeerMachine();
    for (size_t i = 0; i < program.size() && 0x100 + i < 0x10000; i++) peer->mem[0x100 + i] = program[i];
    peer->mem[5] = 0xC9;
    // The word at 6 reads 0xF000, low byte first: the top of free memory to a CP/M program, and
    // the same value SP gets below.
    peer->mem[6] = 0x00;
    peer->mem[7] = 0xF0;
    Z80EX_CONTEXT* ctx = z80ex_create(peer_read, peer, peer_write, peer, peer_port_read, peer, peer_port_write, peer,
                                      peer_int_read, peer);
    z80ex_set_reg(ctx, regPC, 0x0100);
    z80ex_set_reg(ctx, regSP, 0xF000);
    uint64_t ours_t = 0, peer_t = 0;
    double ours_s = 0, peer_s = 0;
    std::string ours_output;
    for (int chunk = 0; chunk < CHUNKS; chunk++) {
        auto start = std::chrono::steady_clock::now();
        CpmRun ours = run_cpm_program(CHUNK_TSTATES);
        ours_s += seconds_since(start);
        ours_t += ours.tstates;
        ours_output += ours.output;

        // Counted from where the last chunk really ended, so a step's overshoot is kept. The
        // speeds divide by T-states actually run, so unequal totals don't skew them.
        uint64_t target = peer_t + CHUNK_TSTATES;
        start = std::chrono::steady_clock::now();
        while (peer_t < target && !peer->finished) peer_t += uint64_t(z80ex_step(ctx));
        peer_s += seconds_since(start);
    }
    double ours_mhz = double(ours_t) / ours_s / 1e6;
    double peer_mhz = double(peer_t) / peer_s / 1e6;
    std::printf("ferroglyph: %llu T-states in %.3f s = %.1f emulated MHz\n", (unsigned long long)ours_t, ours_s,
                ours_mhz);
    std::printf("libz80ex:   %llu T-states in %.3f s = %.1f emulated MHz\n", (unsigned long long)peer_t, peer_s,
                peer_mhz);
    // The cores may stop at slightly different points, so only the shared length is compared. A
    // mismatch warns but leaves the exit code 0.
    size_t common = std::min(ours_output.size(), peer->output.size());
    if (ours_output.compare(0, common, peer->output, 0, common) != 0)
        std::printf("warning: the two cores printed different text\n");
    z80ex_destroy(ctx);
    delete peer;
    // Above 1 means the main core is faster.
    std::printf("ratio=%.2f\n", ours_mhz / peer_mhz);
    return 0;
}
