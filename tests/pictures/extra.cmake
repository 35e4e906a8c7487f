# A fixture module holding a pane's templates for the pane services' tests.
add_library(pictures_pane_fixture MODULE)
vennar_add_resources(pictures_pane_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/pane_fixture.vrs)
set_target_properties(pictures_pane_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(pictures_pane_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} pictures_pane_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE PANE_FIXTURE="${CMAKE_BINARY_DIR}/tests/pictures_pane_fixture.so")
