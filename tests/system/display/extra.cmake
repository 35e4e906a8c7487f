# The screenshot test reads the X server's screen back.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::X11)
