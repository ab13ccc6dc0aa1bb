# The AY music program the identity tests run, assembled here too (the tests
# may be off), and the frame clock that frame_bench preloads into fuse-sdl.
find_program(PASMO pasmo REQUIRED)
set(FG_AY_MUSIC_ASM ${CMAKE_SOURCE_DIR}/tests/identity/ay_music.asm)
set(FG_AY_MUSIC_SNA ${CMAKE_CURRENT_BINARY_DIR}/ay_music.sna)
add_custom_command(OUTPUT ${FG_AY_MUSIC_SNA}
  COMMAND ${PASMO} --bin ${FG_AY_MUSIC_ASM} ${FG_AY_MUSIC_SNA}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/identity
  DEPENDS ${FG_AY_MUSIC_ASM}
  COMMENT "pasmo ay_music.asm for frame_bench")
add_custom_target(frame_bench_ay_music DEPENDS ${FG_AY_MUSIC_SNA})

# Loaded into another program: none of this build's instrumentation.
add_library(fuse_frame_clock MODULE ${CMAKE_CURRENT_SOURCE_DIR}/fuse_frame_clock/frame_clock.cpp)
set_target_properties(fuse_frame_clock PROPERTIES PREFIX "" COMPILE_OPTIONS "" LINK_OPTIONS "")
target_include_directories(fuse_frame_clock PRIVATE ${SDL_INCLUDE_DIR})
target_link_libraries(fuse_frame_clock PRIVATE ${CMAKE_DL_LIBS})

add_dependencies(${name} frame_bench_ay_music fuse_frame_clock)
target_compile_definitions(${name} PRIVATE
  FG_AY_MUSIC_SNA="${FG_AY_MUSIC_SNA}"
  FG_FUSE_FRAME_CLOCK="$<TARGET_FILE:fuse_frame_clock>")
