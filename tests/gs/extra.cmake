# libz80ex is the reference of the differential test; the whole-machine
# tests share the machine tests' fixture.
target_link_libraries(${target} PRIVATE z80ex)
target_include_directories(${target} PRIVATE /usr/include/z80ex ${CMAKE_CURRENT_LIST_DIR}/../machine)
target_sources(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../machine/machine_fixture.cpp)
