// The monitor's small modal boxes: its F1 menu, the "BAD MNEMONIC" note, the
// confirmation before every breakpoint goes, and the input boxes of the
// assembler and of numbers. Each saves the whole text screen before it
// draws and puts it back when it closes.
#pragma once
#include <cstdint>
#include <string>

// The chosen item 1-5, or 255 for Esc.
uint8_t run_monitor_menu();
constexpr uint8_t MONITOR_MENU_ESC = 255;
void show_bad_mnemonic();
bool confirm_remove_breakpoints();  // true for Y
// The edited line, starting as `first`; empty for Esc.
std::string input_asm_line(uint8_t first);
// The typed number ("#" and hex digits, or decimal), or -1 for Esc, an empty
// or a malformed entry. The caller checks the range.
int32_t input_word_value(uint8_t column, uint8_t row, uint8_t attr);
int32_t input_byte_value(uint8_t column, uint8_t row, uint8_t attr);
// As input_byte_value, started by the key typed in the memory window: a
// quote starts a character entry, a digit a hexadecimal one.
int32_t input_memory_byte(uint8_t column, uint8_t row, uint8_t attr, uint8_t first_key);

// One cycle of every monitor loop: the screen shown (when it changed, or
// at least every 20 ms), one key polled, the key state cleared so that no
// key stays held for the emulated keyboard. The code, and key_extended.
uint8_t poll_monitor_key();
