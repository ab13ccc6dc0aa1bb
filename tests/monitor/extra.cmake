# libz80ex's disassembler is an oracle of the monitor's.
target_link_libraries(${target} PRIVATE z80ex_dasm)
target_include_directories(${target} PRIVATE /usr/include/z80ex)
