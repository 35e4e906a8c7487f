# A module holding a cursor resource, read back by the cursor tests.
add_library(cursor_fixture MODULE)
vennar_add_resources(cursor_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/cursors.vrs)
set_target_properties(cursor_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(cursor_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} cursor_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE CURSOR_FIXTURE_MODULE="${CMAKE_BINARY_DIR}/tests/cursor_fixture.so")
