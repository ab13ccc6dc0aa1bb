target_link_libraries(${name} PRIVATE z80ex)
target_include_directories(${name} PRIVATE /usr/include/z80ex)
