# A fixture module holding the list and tab tests' templates, beside the test program.
add_library(ui_lists_fixture MODULE)
vennar_add_resources(ui_lists_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/lists_fixture.vrs)
set_target_properties(ui_lists_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(ui_lists_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} ui_lists_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE UI_LISTS_FIXTURE="${CMAKE_BINARY_DIR}/tests/ui_lists_fixture.so")
