# The pattern-table writer of the build tools makes small tables for the tests;
# libhyphen referees the matcher.
target_link_libraries(${TEST_TARGET} PRIVATE vennar_hyph_tool hyphen)
# The dictionary writer makes fixture dictionaries; the made dictionaries
# must be beside the program.
target_link_libraries(${TEST_TARGET} PRIVATE vennar_spell_tool)
add_dependencies(${TEST_TARGET} spelling_dictionaries)
