# The port layer is wrapped at link time, so the tests see every IN and OUT
# with the T-state count of the moment, whatever decoder is linked.
target_link_options(${target} PRIVATE -Wl,--wrap=_Z9read_portt -Wl,--wrap=_Z10write_portth)
