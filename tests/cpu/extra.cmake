target_link_libraries(${target} PRIVATE z80ex)
target_include_directories(${target} PRIVATE /usr/include/z80ex)
