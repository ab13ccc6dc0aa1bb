# libz80ex runs the paging program and the ROMs as an independent Z80.
target_link_libraries(${target} PRIVATE z80ex)
