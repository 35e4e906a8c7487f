# The printer pop-up is tested on a free-standing pop-up of the framework,
# which starts with the lists fixture's templates.
add_dependencies(${TEST_TARGET} ui_lists_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE UI_LISTS_FIXTURE="${CMAKE_BINARY_DIR}/tests/ui_lists_fixture.so")
# The PPD reader is compared with libcups' reading of the same files.
target_link_libraries(${TEST_TARGET} PRIVATE cups)
