# The audio ring under ThreadSanitizer. TSan cannot be combined with the
# ASan/UBSan build, so the program has its own instrumented copy of the
# emulator's sources (the callback, the hand-over and mute_sound_output
# reach nearly all of them through their globals). Its source ends in .cc so
# that the sound_tests glob leaves it out.
if(NOT FG_SANITIZE AND NOT TARGET audio_ring_tsan)
  find_package(Threads REQUIRED)
  add_library(fg_core_tsan STATIC EXCLUDE_FROM_ALL ${FG_SOURCES})
  target_include_directories(fg_core_tsan PUBLIC ${CMAKE_SOURCE_DIR}/src ${SDL_INCLUDE_DIR})
  # No inline memcpy/memset: GCC leaves those expansions unchecked.
  target_compile_options(fg_core_tsan PUBLIC -fsanitize=thread -fno-builtin -g -O1)
  target_link_options(fg_core_tsan PUBLIC -fsanitize=thread)
  target_link_libraries(fg_core_tsan PUBLIC ${SDL_LIBRARY} Threads::Threads)
  add_executable(audio_ring_tsan ${CMAKE_CURRENT_LIST_DIR}/tsan/audio_ring_tsan.cc)
  target_link_libraries(audio_ring_tsan PRIVATE fg_core_tsan)
  add_test(NAME AudioRingTsan.CallbackAgainstHandOversAndMutes
           COMMAND audio_ring_tsan)
  set_tests_properties(AudioRingTsan.CallbackAgainstHandOversAndMutes PROPERTIES
    LABELS sound TIMEOUT 120 ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66")
endif()
