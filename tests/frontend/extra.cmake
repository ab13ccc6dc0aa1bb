# The window tests press the close button through the X server themselves.
find_package(X11 REQUIRED)
target_link_libraries(${target} PRIVATE X11::X11)
