/*
 * Checks which device or latch one port access reaches on each machine model. A table row is a
 * machine state, a port and an expectation: prepare builds the state, a single write_port or
 * read_port does the access, and a lambda of the row says what should have come of it. The state
 * lives in globals shared by the tests, so a row depends on prepare having run just before its
 * access. The tests after the tables take the cases that need several steps, a recording host port
 * or a change of model in mid-run.
 */
#include "ports_fixture.h"
#include "media/wd1793.h"

#include <functional>
#include <string>

namespace {

// The machine state a row needs before its access. The fields stand in order of use, so a row can
// leave off the tail: {SIN} alone is a 128K Sinclair with TR-DOS out and no settings.
struct Setup {
    uint8_t model;
    uint8_t submodel = SUBMODEL_128K;
    uint8_t trdos = 0;
    // The default is an empty lambda and not an empty std::function, because prepare calls it
    // without a test and an empty std::function would throw std::bad_function_call.
    std::function<void()> settings = [] {};
};

// The order matters. The row's settings come after set_up_machine so that they have the last word
// over what it sets, and trdos_active comes after the settings, so a row chooses it through the
// trdos field and not in its lambda.
void prepare(const Setup& s) {
    set_up_machine(s.model, s.submodel);
    s.settings();
    trdos_active = s.trdos;
    // Runs last, when model, submodel, options and the TR-DOS flag are all as the access will find
    // them.
    select_port_decoders();
}

// One OUT and its result. Since expect reads the globals after the write, it can also state what
// must stay untouched, such as port_7ffd == 0 after a border write.
struct OutCase {
    const char* name;
    Setup setup;
    uint16_t port;
    uint8_t value;
    std::function<bool()> expect;
};

const uint8_t PENT = MODEL_PENTAGON, SIN = MODEL_SINCLAIR, PROF = MODEL_PROFI, KAY = MODEL_KAY,
              SCORP = MODEL_SCORPION;

// The page mapped at the top 16 KB. In the plain #7FFD rows it equals the low three bits of the
// value written: 0x05 gives page 5.
uint32_t bank3() { return read_page_at(0xC000); }

// Many values have more bits than the target keeps, so the masking is tested too: 0x0B to the
// border gives 3 (0x0B AND 7), and 0xC5 to the CMOS index gives 5 (0xC5 AND 0x3F). Rows for a
// closed device write a value that its register would show if the write got through.
TEST(PortsOut, RowsByModel) {
    // The Sinclair rows need this as well as TR-DOS to reach the disk controller. The Pentagon,
    // Profi and Scorpion rows reach it with TR-DOS alone.
    auto beta = [] { beta128_enabled = 1; };
    // Index 20 serves two rows: data must land in cell 20, and a write of 5 to the inexact port
    // 0xDEF7 must leave the index at 20.
    auto cmos = [] { cmos_enabled = 1; cmos_index = 20; };
    // Puts the Covox on the border's port, so one write can reach two devices. On the Pentagon
    // 0x41 gives border 1 and level 0x41; on the Profi the border takes the write and the Covox
    // gets nothing.
    auto covox_fe = [] { covox_port = 0xFE; };
    // Only the KAY rows use it. Port 0x0010 is even, yet the border must stay at 7 when 3 is
    // written there.
    auto hdd = [] { hdd_enabled = 1; };
    // Enables SounDrive but leaves it locked. On the Pentagon the unlocking write of 0x80 counts
    // at 0x3F with TR-DOS in and at 0x7F with TR-DOS out.
    auto sdrive = [] { soundrive_enabled = 1; };
    // With the card on, a command write raises bit 0 of gs_status (0x01) and a data write raises
    // bit 7 (0x80), so the status tells which of the two ports was hit.
    auto gs = [] { gs_enabled = 1; };
    // Two rows show how partial decoding overlaps. 0x3FFD has A15, A14 and A1 at 0, so on the 128K
    // it is both #7FFD and PSG data. On the +3, 0x07 to 0x1FFD has bit 0 set for special paging
    // and 3 in bits 1 and 2, which puts page 7 at 0x4000 and page 3 at 0xC000.
    const OutCase cases[] = {
        // Sinclair 128K: #7FFD by A15 = A1 = 0, data by A14 = A1 = 0, select by A15 A14.
        {"128K border", {SIN}, 0x00FE, 0x0B, [] { return border_colour == 3 && port_7ffd == 0; }},
        {"128K 7FFD", {SIN}, 0x7FFD, 0x03, [] { return port_7ffd == 3 && bank3() == 3; }},
        {"128K BFFD data only", {SIN, SUBMODEL_128K, 0, [] { psg_selected_register = 2; }}, 0xBFFD, 0x55,
         [] { return psg_port_regs[2] == 0x55 && psg_selected_register == 2 && port_7ffd == 0; }},
        {"128K FFFD select", {SIN}, 0xFFFD, 0x07, [] { return psg_selected_register == 7; }},
        {"128K 3FFD both", {SIN}, 0x3FFD, 0x04, [] { return port_7ffd == 4 && psg_port_regs[0] == 4; }},
        {"48K 7FFD locked", {SIN, SUBMODEL_48K}, 0x7FFD, 0x07, [] { return port_7ffd == 0x30 && bank3() == 0; }},
        {"+2 7FFD", {SIN, SUBMODEL_PLUS2}, 0x7FFD, 0x06, [] { return bank3() == 6; }},
        {"+3 1FFD", {SIN, SUBMODEL_PLUS3}, 0x1FFD, 0x07, [] { return port_1ffd == 7 && bank3() == 3 &&
                                                                    read_page_at(0x4000) == 7; }},
        {"+3 BFFD data", {SIN, SUBMODEL_PLUS3}, 0xBFFD, 0x66, [] { return psg_port_regs[0] == 0x66; }},
        {"128K beta closed", {SIN, SUBMODEL_128K, 1}, 0x003F, 0x21, [] { return read_wd1793_track() != 0x21; }},
        {"128K beta track", {SIN, SUBMODEL_128K, 1, beta}, 0x003F, 0x22, [] { return read_wd1793_track() == 0x22; }},
        {"128K beta needs TR-DOS", {SIN, SUBMODEL_128K, 0, beta}, 0x005F, 0x23,
         [] { return read_wd1793_sector() != 0x23; }},
        // Pentagon: #FE goes on decoding; #7FFD by A15 = A1 = 0.
        {"Pentagon 00FE", {PENT}, 0x00FE, 0x02, [] { return border_colour == 2 && port_7ffd == 0; }},
        {"Pentagon 00FC", {PENT}, 0x00FC, 0x05, [] { return border_colour == 5 && port_7ffd == 5 && bank3() == 5; }},
        {"Pentagon covox after border", {PENT, SUBMODEL_128K, 0, covox_fe}, 0x00FE, 0x41,
         [] { return border_colour == 1 && covox_level == 0x41; }},
        {"Pentagon BFFD", {PENT}, 0xBFFD, 0x12, [] { return psg_port_regs[0] == 0x12 && psg_selected_register == 0; }},
        {"Pentagon FFFD", {PENT}, 0xFFFD, 0x0E, [] { return psg_selected_register == 0x0E; }},
        {"Pentagon EFF7", {PENT}, 0xEFF7, 0x81, [] { return port_eff7 == 0x81; }},
        {"Pentagon CMOS index", {PENT, SUBMODEL_128K, 0, cmos}, 0xDFF7, 0xC5, [] { return cmos_index == 5; }},
        {"Pentagon CMOS data", {PENT, SUBMODEL_128K, 0, cmos}, 0xBFF7, 0x99, [] { return cmos_ram[20] == 0x99; }},
        {"Pentagon CMOS off", {PENT}, 0xBFF7, 0x99, [] { return cmos_ram[63] == 0; }},
        {"Pentagon CMOS exact port", {PENT, SUBMODEL_128K, 0, cmos}, 0xDEF7, 0x05, [] { return cmos_index == 20; }},
        {"Pentagon covox", {PENT}, 0x00FB, 0x77, [] { return covox_level == 0x77; }},
        {"Pentagon covox off", {PENT, SUBMODEL_128K, 0, [] { covox_enabled = 0; covox_level = 0; }}, 0x00FB, 0x77,
         [] { return covox_level == 0; }},
        {"Pentagon unlock in TR-DOS", {PENT, SUBMODEL_128K, 1, sdrive}, 0x003F, 0x80,
         [] { return soundrive_unlocked == 1; }},
        {"Pentagon 7F unlock needs DOS out", {PENT, SUBMODEL_128K, 1, sdrive}, 0x007F, 0x80,
         [] { return soundrive_unlocked == 0; }},
        {"Pentagon 7F unlock", {PENT, SUBMODEL_128K, 0, sdrive}, 0x007F, 0x80, [] { return soundrive_unlocked == 1; }},
        {"Pentagon SounDrive closed in TR-DOS",
         {PENT, SUBMODEL_128K, 1, [] { soundrive_unlocked = 1; soundrive_levels[0] = 0; }}, 0x001F, 0x44,
         [] { return soundrive_levels[0] == 0; }},
        {"Pentagon SounDrive 1F", {PENT, SUBMODEL_128K, 0, [] { soundrive_unlocked = 1; }}, 0x001F, 0x45,
         [] { return soundrive_levels[0] == 0x45; }},
        {"Pentagon SounDrive 4F", {PENT, SUBMODEL_128K, 0, [] { soundrive_unlocked = 1; }}, 0x004F, 0x47,
         [] { return soundrive_levels[3] == 0x47; }},
        {"Pentagon SounDrive locked", {PENT, SUBMODEL_128K, 0, [] { soundrive_levels[1] = 0; }}, 0x005F, 0x46,
         [] { return soundrive_levels[1] == 0; }},
        {"Pentagon beta without BETA128", {PENT, SUBMODEL_128K, 1}, 0x005F, 0x31,
         [] { return read_wd1793_sector() == 0x31; }},
        {"Pentagon FE not to beta", {PENT, SUBMODEL_128K, 1}, 0x00FE, 0x01,
         [] { return border_colour == 1 && read_wd1793_data() == 0 && read_wd1793_status() == 0; }},
        {"Pentagon GS command", {PENT, SUBMODEL_128K, 0, gs}, 0x00BB, 0x1A,
         [] { return gs_ports.gs_command == 0x1A && gs_ports.gs_status == 0x01; }},
        {"Pentagon GS data", {PENT, SUBMODEL_128K, 0, gs}, 0x00B3, 0x1B,
         [] { return gs_ports.gs_input_data == 0x1B && gs_ports.gs_status == 0x80; }},
        {"Pentagon GS absent", {PENT}, 0x00BB, 0x1A, [] { return gs_ports.gs_command == 0; }},
        // Profi: an even port ends at the border; #xxFD by the high byte.
        {"Profi border ends", {PROF, SUBMODEL_128K, 0, covox_fe}, 0x00FE, 0x42,
         [] { return border_colour == 2 && covox_level != 0x42; }},
        {"Profi 7FFD", {PROF}, 0x7FFD, 0x04, [] { return port_7ffd == 4 && bank3() == 4; }},
        {"Profi DFFD", {PROF}, 0xDFFD, 0x40, [] { return port_dffd == 0x40 && read_page_at(0x8000) == 6; }},
        {"Profi FFFD", {PROF}, 0xFFFD, 0x09, [] { return psg_selected_register == 9 && port_dffd == 0; }},
        {"Profi BFFD", {PROF}, 0xBFFD, 0x5A, [] { return psg_port_regs[0] == 0x5A; }},
        {"Profi 3FFD is 7FFD", {PROF}, 0x3FFD, 0x01, [] { return port_7ffd == 1; }},
        {"Profi beta by byte", {PROF, SUBMODEL_128K, 1}, 0x003F, 0x33, [] { return read_wd1793_track() == 0x33; }},
        {"Profi no beta by bits", {PROF, SUBMODEL_128K, 1}, 0x00BF, 0x34, [] { return read_wd1793_track() == 0; }},
        // KAY-1024: the IDE ports are even but reach no border.
        {"KAY IDE port", {KAY, SUBMODEL_128K, 0, hdd}, 0x0010, 0x03, [] { return border_colour == 7; }},
        {"KAY IDE sector", {KAY, SUBMODEL_128K, 0, hdd}, 0x0070, 0x09, [] { return ide.sector == 9; }},
        {"KAY FE", {KAY}, 0x00FE, 0x03, [] { return border_colour == 3; }},
        {"KAY 1FFD", {KAY}, 0x1FFD, 0x01, [] { return port_1ffd == 1 && read_page_at(0) == 0; }},
        {"KAY 7FFD", {KAY}, 0x7FFD, 0x05, [] { return port_7ffd == 5 && bank3() == 5; }},
        {"KAY C0FD select", {KAY}, 0xC0FD, 0x03, [] { return psg_selected_register == 3; }},
        // Scorpion: TR-DOS takes #FE and the optional devices away.
        {"Scorpion FE", {SCORP}, 0x00FE, 0x04, [] { return border_colour == 4; }},
        {"Scorpion FE in TR-DOS", {SCORP, SUBMODEL_128K, 1}, 0x00FE, 0x04, [] { return border_colour == 7; }},
        {"Scorpion 7FFD", {SCORP}, 0x7FFD, 0x03, [] { return port_7ffd == 3 && bank3() == 3; }},
        {"Scorpion 7FFD in TR-DOS", {SCORP, SUBMODEL_128K, 1}, 0x7FFD, 0x06, [] { return bank3() == 6; }},
        {"Scorpion 1FFD", {SCORP}, 0x1FFD, 0x01, [] { return port_1ffd == 1 && read_page_at(0) == 0; }},
        {"Scorpion BFFD", {SCORP}, 0xBFFD, 0x5B, [] { return psg_port_regs[0] == 0x5B; }},
        {"Scorpion EFF7 in TR-DOS", {SCORP, SUBMODEL_128K, 1}, 0xEFF7, 0x01, [] { return port_eff7 == 0; }},
        {"Scorpion EFF7", {SCORP}, 0xEFF7, 0x01, [] { return port_eff7 == 1; }},
        {"Scorpion WD track", {SCORP, SUBMODEL_128K, 1}, 0x003F, 0x3C, [] { return read_wd1793_track() == 0x3C; }},
        {"Scorpion unlock 7F in TR-DOS-free", {SCORP, SUBMODEL_128K, 0, sdrive}, 0x007F, 0x80,
         [] { return soundrive_unlocked == 1; }},
    };
    for (const OutCase& c : cases) {
        // Every row starts from a fresh set-up, so rows can be added, removed or moved without
        // changing the others.
        prepare(c.setup);
        write_port(c.port, c.value);
        // EXPECT and not ASSERT, so a failing row is named and the rest still run.
        EXPECT_TRUE(c.expect()) << c.name;
    }
}

// One IN and the byte it should return.
struct InCase {
    const char* name;
    Setup setup;
    uint16_t port;
    // A function and not a plain byte, because some rows expect whatever a device gives at that
    // moment, such as read_wd1793_status(), which is not known when the table is built.
    std::function<uint8_t()> expected;
};

// Where two devices answer one port, the later decoder row decides. At 0x1F with TR-DOS in, the
// joystick's 0x11 gives way to the disk status on the Sinclair, Pentagon and Profi. The Scorpion
// is different: there the joystick is combined with bits 7 and 6 of the system port.
TEST(PortsIn, RowsByModelAndLastRowWins) {
    auto joy = [] { kempston_joystick = 0x11; };
    // Sets both devices that answer 0x1F, so the row can tell which one wins.
    auto joy_beta = [] { kempston_joystick = 0x11; beta128_enabled = 1; };
    // Row 7 is the one selected when A15 is 0, hence port 0x7FFE. A clear bit is a pressed key:
    // 0xFE has bit 0 down. The Scorpion row expects 0xDE, with bit 5 clear as well.
    auto space = [] { keyboard_rows[7] = 0xFE; };
    // Register 1 holds 0x3C, unlike the 0xFF of an undecoded port. That is how the 0xFFFC rows
    // differ: the 48K and Pentagon answer from the PSG there, the KOM and Profi do not.
    auto regs = [] { psg_selected_register = 1; psg_port_regs[1] = 0x3C; };
    auto cmos = [] { cmos_enabled = 1; cmos_index = 30; cmos_ram[30] = 0x5E; };
    // Some results are derived. The mouse gives only the low byte of its position, so 0x123 reads
    // as 0x23. The GS status reads with bits 1 to 6 set: 0x81 becomes 0xFF and an idle 0 becomes
    // 0x7E.
    const InCase cases[] = {
        // Nothing decodes these: 0xFF on every model.
        {"Sinclair undecoded", {SIN}, 0x123B, [] { return 0xFF; }},
        {"48K undecoded", {SIN, SUBMODEL_48K}, 0x003B, [] { return 0xFF; }},
        {"Pentagon undecoded", {PENT}, 0x003B, [] { return 0xFF; }},
        {"Profi undecoded", {PROF}, 0x003B, [] { return 0xFF; }},
        {"KAY undecoded", {KAY}, 0x003B, [] { return 0xFF; }},
        {"Scorpion undecoded", {SCORP}, 0x0038, [] { return 0xFF; }},
        {"Pentagon keyboard", {PENT, SUBMODEL_128K, 0, space}, 0x7FFE, [] { return 0xFE; }},
        {"Sinclair keyboard", {SIN, SUBMODEL_48K, 0, space}, 0x7FFE, [] { return 0xFE; }},
        {"Sinclair joystick", {SIN, SUBMODEL_48K, 0, joy}, 0x001F, [] { return 0x11; }},
        {"Sinclair joystick at DF", {SIN, SUBMODEL_48K, 0, joy}, 0x00DF, [] { return 0x11; }},
        {"Sinclair no joystick at DF", {SIN, SUBMODEL_48K, 0, [] { kempston_joystick = 0x11; joystick_at_df = 0; }},
         0x00DF, [] { return 0xFF; }},
        {"Sinclair WD status over joystick", {SIN, SUBMODEL_128K, 1, joy_beta}, 0x001F,
         [] { return read_wd1793_status(); }},
        {"Sinclair PSG", {SIN, SUBMODEL_128K, 0, regs}, 0xFFFD, [] { return 0x3C; }},
        {"KOM FC", {SIN, SUBMODEL_KOM, 0, regs}, 0xFFFC, [] { return 0xFF; }},
        {"48K FC is PSG", {SIN, SUBMODEL_48K, 0, regs}, 0xFFFC, [] { return 0x3C; }},
        {"Pentagon FC: PSG after FE", {PENT, SUBMODEL_128K, 0, regs}, 0xFFFC, [] { return 0x3C; }},
        {"Pentagon WD status over joystick", {PENT, SUBMODEL_128K, 1, joy}, 0x001F, [] { return read_wd1793_status(); }},
        {"Pentagon joystick", {PENT, SUBMODEL_128K, 0, joy}, 0x001F, [] { return 0x11; }},
        {"Pentagon FF in TR-DOS", {PENT, SUBMODEL_128K, 1}, 0x00FF, [] { return read_beta_system() & 0xC0; }},
        {"Pentagon FF idle", {PENT}, 0x00FF, [] { return 0xFF; }},
        {"Pentagon CMOS", {PENT, SUBMODEL_128K, 0, cmos}, 0xBFF7, [] { return 0x5E; }},
        {"Pentagon CMOS off", {PENT}, 0xBFF7, [] { return 0xFF; }},
        {"Pentagon EFF7 unreadable", {PENT, SUBMODEL_128K, 0, [] { port_eff7 = 0x21; }}, 0xEFF7, [] { return 0xFF; }},
        {"Pentagon EFF7 read", {PENT, SUBMODEL_128K, 0, [] { port_eff7 = 0x21; eff7_read_enabled = 1; }}, 0xEFF7,
         [] { return 0x21; }},
        {"Pentagon mouse X", {PENT, SUBMODEL_128K, 0, [] { mouse_state.mouse_x = 0x123; }}, 0xFBDF, [] { return 0x23; }},
        {"Pentagon GS status", {PENT, SUBMODEL_128K, 0, [] { gs_enabled = 1; gs_ports.gs_status = 0x81; }}, 0x00BB,
         [] { return 0xFF; }},
        {"Pentagon GS idle status", {PENT, SUBMODEL_128K, 0, [] { gs_enabled = 1; }}, 0x00BB, [] { return 0x7E; }},
        {"Profi joystick", {PROF, SUBMODEL_128K, 0, joy}, 0x001F, [] { return 0x11; }},
        {"Profi WD status over joystick", {PROF, SUBMODEL_128K, 1, joy}, 0x001F, [] { return read_wd1793_status(); }},
        {"Profi FF in TR-DOS", {PROF, SUBMODEL_128K, 1}, 0x00FF, [] { return read_beta_system(); }},
        {"Profi F7 without CMOS", {PROF}, 0xBFF7, [] { return 0xFF; }},
        {"Profi CMOS", {PROF, SUBMODEL_128K, 0, cmos}, 0xBFF7, [] { return 0x5E; }},
        {"Profi 7FFD latch", {PROF, SUBMODEL_128K, 0, regs}, 0xFFFD, [] { return 0x3C; }},
        {"Profi FC", {PROF, SUBMODEL_128K, 0, regs}, 0xFFFC, [] { return 0xFF; }},
        {"KAY keyboard", {KAY, SUBMODEL_128K, 0, space}, 0x7FFE, [] { return 0xFE; }},
        {"KAY IDE status", {KAY, SUBMODEL_128K, 0, [] { hdd_enabled = 1; ide.status = 0x50; }}, 0x00F0,
         [] { return 0x50; }},
        {"KAY IDE off", {KAY}, 0x00F0, [] { return 0xFF; }},
        {"Scorpion keyboard", {SCORP, SUBMODEL_128K, 0, space}, 0x7FFE, [] { return 0xDE | 0x80; }},
        {"Scorpion FE in TR-DOS", {SCORP, SUBMODEL_128K, 1, space}, 0x7FFE, [] { return 0xFF; }},
        {"Scorpion FF in TR-DOS", {SCORP, SUBMODEL_128K, 1, joy}, 0x00FF,
         [] { return 0x11 | (read_beta_system() & 0xC0); }},
        {"Scorpion joystick port", {SCORP, SUBMODEL_128K, 0, joy}, 0x001F,
         [] { return 0x11 | (read_beta_system() & 0xC0); }},
        {"Scorpion FF", {SCORP}, 0x00FF, [] { return 0xFF; }},
        {"Scorpion PSG", {SCORP, SUBMODEL_128K, 0, regs}, 0xFFFD, [] { return 0x3C; }},
        {"Scorpion WD in TR-DOS", {SCORP, SUBMODEL_128K, 1}, 0x003F, [] { return read_wd1793_track(); }},
        {"Scorpion CMOS", {SCORP, SUBMODEL_128K, 0, cmos}, 0xBFF7, [] { return 0x5E; }},
        // lo = 0xF7 is the system port by its bits while TR-DOS is in; no CMOS.
        {"Scorpion CMOS in TR-DOS", {SCORP, SUBMODEL_128K, 1, cmos}, 0xBFF7,
         [] { return read_beta_system() & 0xC0; }},
    };
    for (const InCase& c : cases) {
        prepare(c.setup);
        // Taken before the port is read, because a read can change the device, and the expectation
        // has to describe the state the access found.
        uint8_t expected = c.expected();
        EXPECT_EQ(read_port(c.port), expected) << c.name;
    }
}

// 0x81 has both flags up. Reading the data port must take down bit 7 alone and leave the command
// flag in bit 0, so the status ends as 0x01.
TEST(PortsIn, GsDataReadClearsTheDataFlag) {
    prepare({PENT, SUBMODEL_128K, 0, [] { gs_enabled = 1; }});
    gs_ports.gs_output_data = 0x42;
    gs_ports.gs_status = 0x81;
    EXPECT_EQ(read_port(0x00B3), 0x42);
    EXPECT_EQ(gs_ports.gs_status, 0x01);
}

// Port 0xFB0F belongs to two devices at once, and neither may keep the byte from the other: the
// high byte picks the serial register, the low byte 0x0F the SounDrive channel.
TEST(PortsOut, ModemReachesSerialAndSounDrive) {
    RecordingPorts host;
    // The recorder stands in for the host's ports before prepare runs, so the count of one below
    // also shows that the set-up writes nothing to them.
    set_host_port_backend(&host);
    prepare({PENT, SUBMODEL_128K, 0, [] { modem_enabled = 1; soundrive_unlocked = 1; }});
    write_port(0xFB0F, 0x61);  // A4 = 0: register 0xFB AND 7 = 3
    // Must come before the assertions: a failing ASSERT returns from the test at once and would
    // leave the global backend pointing at a destroyed local.
    set_host_port_backend(nullptr);
    // ASSERT, because the next lines index log[0].
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].port, 0x3F8 + 3);
    EXPECT_EQ(host.log[0].value, 0x61);
    // The channels do not follow the port numbers: 0x0F is level 2, while 0x1F is level 0 and 0x4F
    // is level 3 in the table above.
    EXPECT_EQ(soundrive_levels[2], 0x61);  // #0F
}

// The decoders are chosen where the model is set, not on every access.
TEST(PortsOut, DecoderIsTheOneSelectedForTheModel) {
    prepare({PENT});
    write_port(0x00FC, 0x03);  // Pentagon: #7FFD as well
    EXPECT_EQ(port_7ffd, 3);
    // Only the model changes here, with no new set_up_machine, so port_7ffd still holds the 3 from
    // the Pentagon. Had the Profi decoder passed 0x04 on to the paging latch, it would now read 4.
    machine_model = MODEL_PROFI;
    select_port_decoders();
    write_port(0x00FC, 0x04);  // Profi: the border only
    EXPECT_EQ(port_7ffd, 3);
    // Shows that the second write did arrive, so the unchanged latch is not just a lost access.
    EXPECT_EQ(border_colour, 4);
    machine_model = MODEL_SINCLAIR;
    machine_submodel = SUBMODEL_PLUS3;
    select_port_decoders();
    reset_memory_map_128k();
    // 0x1FFD has A15 and A1 at 0, which the 128K decoder takes for #7FFD. Only the +3 decoder
    // turns bit 0 of the value into special paging.
    write_port(0x1FFD, 0x01);  // the +3 decoder, not the 128K one
    EXPECT_EQ(special_paging, 1);
}

}  // namespace
