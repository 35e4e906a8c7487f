# A fixture module built from resources alone, beside the test program.
add_library(module_fixture MODULE)
vennar_add_resources(module_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/fixture.vrs)
set_target_properties(module_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(module_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} module_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE FIXTURE_MODULE="${CMAKE_BINARY_DIR}/tests/module_fixture.so")
