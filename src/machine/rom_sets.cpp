/*
 * Reads the ROM files of the model named by a keyword into the emulated memory's pages, records
 * the model and installs its port decoders. The Scorpion takes two steps: load_rom_set only
 * buffers its image, and copy_scorpion_roms later moves up to 256 KB of it into pages and frees
 * the buffer, so the load has to come first. The ROM disk is loaded on its own and raises a flag.
 */
#include "machine/rom_sets.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "cpu/memory.h"
#include "frontend/fatal_error.h"
#include "frontend/files.h"
#include "machine/devices.h"
#include "machine/machine_state.h"
#include "machine/ports.h"
#include "platform/host_files.h"
#include "sound/gs/gs.h"

uint32_t scorpion_rom_kb;
uint8_t romdisk_present;

namespace {

constexpr uint32_t KB = 1024;
constexpr uint32_t SCORPION_BUFFER_BYTES = 512 * KB;

// Owned here from load_scorpion_image until copy_scorpion_roms releases it; null means there is
// nothing to copy.
std::unique_ptr<uint8_t[]> scorpion_image;

// Reads `count` records of `record_size` bytes; a short file ends the program.
void read_records(DataFile& file, void* target, uint32_t record_size, uint16_t count,
                  const std::string& name) {
    // Taken before the read moves the position, so a failure can report the size the file needed:
    // a second 16 KB record starts at 16384 and needs 32768 bytes. A failed ftell (-1) counts as
    // 0.
    long at = std::ftell(file.handle);
    if (read_block(file, target, count) == count) return;
    fail_short_file(name, uint64_t(at > 0 ? at : 0) + uint64_t(record_size) * count, file_size(file));
}

void open_rom(DataFile& file, uint32_t record_size, const std::string& name) {
    file.path = name;
    open_file_or_fail(file, record_size, name);
}

// Each block of the file goes to the next page of the list.
void load_pages(const std::string& name, uint32_t record_size, std::initializer_list<uint8_t> pages) {
    DataFile file;
    open_rom(file, record_size, name);
    // A 32 KB record fills two consecutive pages.
    for (uint8_t page : pages) read_records(file, &memory[page * PAGE_SIZE], record_size, 1, name);
    close_file(file);
}

void load_gs_rom() {
    DataFile file;
    open_rom(file, 32 * KB, "gs104.rom");
    read_records(file, gs_memory, 32 * KB, 1, "gs104.rom");
    close_file(file);
}

void load_cmos() {
    DataFile file;
    open_rom(file, 64, "cmos.dat");
    read_records(file, cmos_ram, 64, 1, "cmos.dat");
    cmos_file_path = file.path;
    // A relative path gets the current directory in front, so it still names the same file if the
    // directory changes later.
    if (cmos_file_path.empty() || cmos_file_path[0] != '/')
        cmos_file_path = host_current_directory() + "/" + cmos_file_path;
    close_file(file);
}

void load_scorpion_image() {
    DataFile file;
    open_rom(file, KB, "scorpion.rom");
    uint64_t bytes = file_size(file);
    scorpion_rom_kb = uint32_t(bytes / KB);
    bool known = scorpion_rom_kb == 64 || scorpion_rom_kb == 128 || scorpion_rom_kb == 256 ||
                 scorpion_rom_kb == 512;
    // The division drops a remainder, so 65,600 bytes also give 64 here; the modulo test turns
    // such a file away.
    if (!known || bytes % KB != 0) {
        close_file(file);
        fatal_error(" Unknow size of scorpion.rom: should be 64K,128K,256K or 512K");
    }
    // Pages a smaller image does not fill read as zeros.
    scorpion_image.reset(new uint8_t[SCORPION_BUFFER_BYTES]());
    read_records(file, scorpion_image.get(), KB, uint16_t(scorpion_rom_kb), "scorpion.rom");
    close_file(file);
}

// Only this family sets machine_submodel; the other models leave it as it was.
void select_sinclair(uint8_t submodel) {
    machine_model = MODEL_SINCLAIR;
    machine_submodel = submodel;
}

}  // namespace

void load_rom_set(const std::string& keyword, const std::string& error_message) {
    if (keyword == "KAY") {
        load_pages("kay1024.rom", PAGE_SIZE, {PAGE_ROM_128, PAGE_ROM_48, PAGE_ROM_TRDOS, PAGE_ROM_EXTRA});
        load_gs_rom();
        load_cmos();
        machine_model = MODEL_KAY;
    } else if (keyword == "128K") {
        load_pages("128.rom", 2 * PAGE_SIZE, {PAGE_ROM_128});
        load_pages("beta128.rom", PAGE_SIZE, {PAGE_ROM_TRDOS});
        select_sinclair(SUBMODEL_128K);
    } else if (keyword == "48K" || keyword == "16K") {
        load_pages("48.rom", PAGE_SIZE, {PAGE_ROM_48});
        load_pages("beta128.rom", PAGE_SIZE, {PAGE_ROM_TRDOS});
        select_sinclair(keyword == "48K" ? SUBMODEL_48K : SUBMODEL_16K);
    } else if (keyword == "KOM~") {
        // No TR-DOS ROM is loaded here, so PAGE_ROM_TRDOS keeps what it held.
        load_pages("k_v2_5.rom", PAGE_SIZE, {PAGE_ROM_48});
        select_sinclair(SUBMODEL_KOM);
    } else if (keyword == "+2") {
        load_pages("plus2.rom", 2 * PAGE_SIZE, {PAGE_ROM_128});
        load_pages("beta128.rom", PAGE_SIZE, {PAGE_ROM_TRDOS});
        select_sinclair(SUBMODEL_PLUS2);
    } else if (keyword == "+3") {
        // ROM 3 is 48K BASIC and goes to page 9 like on every model.
        load_pages("plus3.rom", PAGE_SIZE, {PAGE_ROM_128, PAGE_ROM_EXTRA, 13, PAGE_ROM_48});
        load_pages("beta128.rom", PAGE_SIZE, {PAGE_ROM_TRDOS});
        select_sinclair(SUBMODEL_PLUS3);
    } else if (keyword == "PENT") {
        load_pages("pentagon.rom", 2 * PAGE_SIZE, {PAGE_ROM_128});
        load_pages("trdos.rom", PAGE_SIZE, {PAGE_ROM_TRDOS});
        load_gs_rom();
        load_cmos();
        machine_model = MODEL_PENTAGON;
    } else if (keyword == "SCORP") {
        load_gs_rom();
        load_scorpion_image();
        load_cmos();
        machine_model = MODEL_SCORPION;
    } else if (keyword == "PROF") {
        load_pages("profi.rom", PAGE_SIZE, {PAGE_ROM_PROFI, PAGE_ROM_TRDOS, PAGE_ROM_128, PAGE_ROM_48});
        load_gs_rom();
        load_cmos();
        machine_model = MODEL_PROFI;
    } else {
        fatal_error(error_message);
    }
    // Comes last because the decoders are chosen from the model and submodel set above.
    select_port_decoders();
}

// Works once per load, as the buffer is freed at the end and a further call returns at once.
// `half` counts only for a 512 KB image, where 1 starts the copy at byte 262,144.
void copy_scorpion_roms(uint8_t half) {
    // Entry k is the page for the image's 16 KB block k: block 2 goes to page 12, block 3 to page
    // 10. A 64 KB image fills the first four, and the other twelve pages get zeros.
    static constexpr uint8_t pages[16] = {8, 9, 12, 10, 71, 72, 75, 73, 76, 77, 80, 78, 81, 82, 85, 83};
    if (!scorpion_image) return;
    if (scorpion_rom_kb < 512) half = 0;
    const uint8_t* source = scorpion_image.get() + (half & 1) * 256 * KB;
    for (uint32_t k = 0; k < 16; ++k) std::memcpy(&memory[pages[k] * PAGE_SIZE], source + k * PAGE_SIZE, PAGE_SIZE);
    scorpion_image.reset();
}

void load_romdisk() {
    load_pages("romdisk.rom", PAGE_SIZE, {PAGE_ROMDISK});
    // Set only once the page has been filled.
    romdisk_present = 1;
}
