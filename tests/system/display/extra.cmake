# The screenshot test types through the X server (XTEST) and reads its screen back.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::X11)
