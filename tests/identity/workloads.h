// The workloads that the identity tests guard and the frame benchmark times:
// a model idling from its ROM, or running the AY music program
// (ay_music.asm) loaded from the command line, in a directory laid out as
// the real program expects it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace workloads {

struct Workload {
    const char* name;
    const char* model;  // the MODEL= keyword
    bool ay_music;
};

using Bytes = std::vector<uint8_t>;

inline Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline void write_text(const std::string& path, const std::string& text) {
    write_bytes(path, Bytes(text.begin(), text.end()));
}

// The AY program's 48K SNA as a snapshot that this emulator and Fuse both
// read as a Spectrum 128 (a 128K SNA loads as a Pentagon in Fuse): version 3
// Z80, #7FFD = 0x10 (48K BASIC ROM, bank 0 at 0xC000), pages uncompressed.
inline Bytes z80_128k_from_sna_48k(const Bytes& sna) {
    constexpr size_t SNA_48K_SIZE = 27 + 49152, BANK = 16384;
    if (sna.size() != SNA_48K_SIZE) throw std::runtime_error("not a 48K SNA snapshot");
    auto sna_word = [&](size_t at) { return uint16_t(sna[at] | sna[at + 1] << 8); };
    uint16_t sp = sna_word(23);
    if (sp < 0x4000 || sp == 0xFFFF) throw std::runtime_error("SNA stack outside RAM");
    uint16_t pc = sna_word(27 + sp - 0x4000);
    sp = uint16_t(sp + 2);

    Bytes z(30 + 2 + 54, 0);
    auto put_word = [&](size_t at, uint16_t v) {
        z[at] = uint8_t(v);
        z[at + 1] = uint8_t(v >> 8);
    };
    z[0] = sna[22];  // A
    z[1] = sna[21];  // F
    put_word(2, sna_word(13));   // BC
    put_word(4, sna_word(9));    // HL
    put_word(6, 0);              // PC 0: the extra header follows
    put_word(8, sp);
    z[10] = sna[0];              // I
    z[11] = sna[20] & 0x7F;      // R
    z[12] = uint8_t((sna[20] >> 7) | (sna[26] & 7) << 1);
    put_word(13, sna_word(11));  // DE
    put_word(15, sna_word(5));   // BC'
    put_word(17, sna_word(3));   // DE'
    put_word(19, sna_word(1));   // HL'
    z[21] = sna[8];              // A'
    z[22] = sna[7];              // F'
    put_word(23, sna_word(15));  // IY
    put_word(25, sna_word(17));  // IX
    z[27] = z[28] = (sna[19] >> 2) & 1;
    z[29] = sna[25] & 3;         // IM
    put_word(30, 54);            // version 3
    put_word(32, pc);
    z[34] = 4;                   // Spectrum 128
    z[35] = 0x10;
    z[61] = z[62] = 0xFF;        // ROM at 0x0000-0x3FFF

    const uint8_t* ram = sna.data() + 27;  // banks 5, 2, 0 in address order
    for (uint8_t bank = 0; bank < 8; ++bank) {
        z.insert(z.end(), {0xFF, 0xFF, uint8_t(bank + 3)});
        const uint8_t* from = bank == 5 ? ram : bank == 2 ? ram + BANK : bank == 0 ? ram + 2 * BANK : nullptr;
        if (from) z.insert(z.end(), from, from + BANK);
        else z.insert(z.end(), BANK, 0);
    }
    return z;
}

// The Spectrum's colours, 8 bits per component.
inline const char* const PALETTE_CFG =
    "PALETTE=\"spectrum\"\n"
    "PALNAME=\"spectrum\"\n"
    "DACBITS=8\n"
    "BLACK=0,0,0\nBLUE=0,0,205\nRED=205,0,0\nMAGENTA=205,0,205\n"
    "GREEN=0,205,0\nCYAN=0,205,205\nYELLOW=205,205,0\nWHITE=205,205,205\n"
    "BRIGHTBLUE=0,0,255\nBRIGHTRED=255,0,0\nBRIGHTMAGENTA=255,0,255\nBRIGHTGREEN=0,255,0\n"
    "BRIGHTCYAN=0,255,255\nBRIGHTYELLOW=255,255,0\nBRIGHTWHITE=255,255,255\n"
    "[PALEND]\n";

// ROM images of the workload's model, from the Sinclair images in rom_dir
// (48.rom, 128-0.rom, 128-1.rom); the Pentagon takes 128-0.rom + 48.rom.
// The interface ROMs nothing here enters are zeros.
struct RomFile {
    std::string name;
    std::vector<std::string> parts;  // empty: zeros
    size_t zero_bytes = 0;
};

inline std::vector<RomFile> rom_files(const Workload& w) {
    std::string model = w.model;
    if (model == "48K") return {{"48.rom", {"48.rom"}}, {"beta128.rom", {}, 16384}};
    if (model == "128K") return {{"128.rom", {"128-0.rom", "128-1.rom"}}, {"beta128.rom", {}, 16384}};
    if (model == "PENT")
        return {{"pentagon.rom", {"128-0.rom", "48.rom"}}, {"trdos.rom", {}, 16384}, {"gs104.rom", {}, 32768}};
    throw std::runtime_error(std::string("no ROM set for model ") + w.model);
}

// Fills `dir` for the real program: ferg.cfg and its configuration (the
// model, NOSOUND), palette.cfg, the ROM files and, with the AY program, its
// snapshot (the 48K SNA as it is, a 128K Z80 made from it otherwise).
// Returns the command-line arguments after the program name.
inline std::vector<std::string> prepare_workload_dir(const Workload& w, const std::string& dir,
                                                     const std::string& rom_dir, const std::string& ay_music_sna) {
    for (const RomFile& rom : rom_files(w)) {
        Bytes bytes(rom.zero_bytes, 0);
        for (const std::string& part : rom.parts) {
            Bytes data = read_bytes(rom_dir + "/" + part);
            bytes.insert(bytes.end(), data.begin(), data.end());
        }
        write_bytes(dir + "/" + rom.name, bytes);
    }
    write_text(dir + "/ferg.cfg", "CONFIG=workload.cfg\n");
    write_text(dir + "/workload.cfg", std::string("MODEL=") + w.model + "\nNOSOUND=YES\n");
    write_text(dir + "/palette.cfg", PALETTE_CFG);
    if (!w.ay_music) return {};
    Bytes sna = read_bytes(ay_music_sna);
    if (std::string(w.model) == "48K") {
        write_bytes(dir + "/ay_music.sna", sna);
        return {dir + "/ay_music.sna"};
    }
    write_bytes(dir + "/ay_music.z80", z80_128k_from_sna_48k(sna));
    return {dir + "/ay_music.z80"};
}

}  // namespace workloads
