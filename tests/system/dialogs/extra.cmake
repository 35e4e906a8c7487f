# A fixture module holding the dialogs' test pages, beside the test program.
add_library(dialogs_fixture MODULE)
vennar_add_resources(dialogs_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/pages.vrs)
set_target_properties(dialogs_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(dialogs_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} dialogs_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE DIALOGS_FIXTURE="${CMAKE_BINARY_DIR}/tests/dialogs_fixture.so")
