# libxmp is the replayer's oracle; without it those tests skip.
find_library(FG_XMP_LIBRARY xmp)
find_path(FG_XMP_INCLUDE xmp.h)
if(FG_XMP_LIBRARY AND FG_XMP_INCLUDE)
  target_link_libraries(${target} PRIVATE ${FG_XMP_LIBRARY})
  target_include_directories(${target} PRIVATE ${FG_XMP_INCLUDE})
  target_compile_definitions(${target} PRIVATE FG_HAVE_XMP=1)
endif()
