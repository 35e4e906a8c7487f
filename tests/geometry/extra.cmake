# The polygon clipper serves only as an independent reference in the property tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::POLYCLIPPING)
