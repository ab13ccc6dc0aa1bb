# The card's busy stand-in ROM is one of the assembled test fixtures; the
# CP/M runners of both cores come from the tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(${name} PRIVATE FG_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fixtures")
if(TARGET fg_fixtures)
  add_dependencies(${name} fg_fixtures)
endif()
