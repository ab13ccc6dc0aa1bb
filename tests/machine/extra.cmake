# The 48K differential boot test runs a reference loop over libz80ex.
target_link_libraries(${target} PRIVATE z80ex)
