# A fixture module holding the controls' test dialogs, beside the test program.
add_library(controls_fixture MODULE)
vennar_add_resources(controls_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/dialogs.vrs)
set_target_properties(controls_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(controls_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} controls_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE CONTROLS_FIXTURE="${CMAKE_BINARY_DIR}/tests/controls_fixture.so")
