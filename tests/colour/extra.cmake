# lcms2 is the outside referee of the colour arithmetic (tests only).
target_link_libraries(${TEST_TARGET} PRIVATE lcms2)
# The colour wheel control is tried in the framework tests' dialog template.
add_dependencies(${TEST_TARGET} ui_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE UI_FIXTURE="${CMAKE_BINARY_DIR}/tests/ui_fixture.so")
