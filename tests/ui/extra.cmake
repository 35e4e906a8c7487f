# A fixture module holding the framework tests' templates, beside the test program.
add_library(ui_fixture MODULE)
vennar_add_resources(ui_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/ui_fixture.vrs)
set_target_properties(ui_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(ui_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} ui_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE UI_FIXTURE="${CMAKE_BINARY_DIR}/tests/ui_fixture.so")
