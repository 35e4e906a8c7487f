# The pattern-table writer of the build tools makes small tables for the tests;
# libhyphen referees the matcher.
target_link_libraries(${TEST_TARGET} PRIVATE vennar_hyph_tool hyphen)
