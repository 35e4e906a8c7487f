# The polygon clipper measures merged areas independently of the program.
find_package(PkgConfig REQUIRED)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::POLYCLIPPING)
