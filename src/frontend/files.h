// File helpers used by every loader and writer. Errors end the program
// through fatal_error; a short read is an answer, not an error (the loaders
// that need the bytes report it with fail_short_file).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// A file bound to a path before it is opened; reads and writes count whole
// records of `record_size` bytes.
struct DataFile {
    std::string path;
    std::FILE* handle = nullptr;
    uint32_t record_size = 1;
    // While a replacement is being written: the temporary file beside `path`
    // that close_file renames over it.
    std::string temp_path;

    bool is_open() const { return handle != nullptr; }
};

// Access for existing files: 0 read only, 2 read and write; 2 except while a
// helper opens a file for reading.
extern uint8_t file_mode;

void open_file_or_fail(DataFile& file, uint32_t record_size, const std::string& name);
void open_text_or_fail(DataFile& file, const std::string& name);
// Opens `file.path` for writing and reading. An existing file is not touched
// until close_file succeeds: the data goes to a temporary file beside it that
// then replaces it, so a failed write never destroys the old file.
void create_file(DataFile& file, uint32_t record_size);
uint16_t read_block(DataFile& file, void* buffer, uint16_t count);
void write_block(DataFile& file, const void* buffer, uint32_t count);
void seek_file_byte(DataFile& file, int32_t offset);
// One line without its line end (CR LF or LF); false at the end of the file.
bool read_text_line(DataFile& file, std::string& line);
uint64_t file_size(DataFile& file);
// Closes the file; for a file made by create_file, puts it in place of the
// old one. Closing a closed file does nothing.
void close_file(DataFile& file);
// Closes and removes a file made by create_file without replacing anything.
void discard_file(DataFile& file);
// The whole of create_file, one write and close_file, answering a failure
// with its errno instead of ending the program; the old file then stays as
// it was.
int replace_file_contents(const std::string& name, const void* data, size_t size);

// True when `name` is an existing regular file that can be opened for reading.
bool file_exists(const std::string& name);
void clear_buffer(void* buffer, uint32_t size);

// Memory is not rationed here.
void check_free_memory(uint32_t size);
bool has_free_memory(uint32_t size);
uint32_t return_argument(uint32_t value);

// Host drives, A = 1.
uint8_t get_current_drive();
void set_current_drive(uint8_t drive);

// Ends the program with a report naming the I/O error and the path.
[[noreturn]] void fail_io(const std::string& path, int error);
// Ends the program for a file that ends before the data its format needs:
// the path, the bytes needed and the bytes there.
[[noreturn]] void fail_short_file(const std::string& path, uint64_t needed, uint64_t present);
