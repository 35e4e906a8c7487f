# A fixture module holding the menu tests' menus and accelerators.
add_library(menu_fixture MODULE)
vennar_add_resources(menu_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/menus.vrs)
set_target_properties(menu_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(menu_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} menu_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE MENU_FIXTURE="${CMAKE_BINARY_DIR}/tests/menu_fixture.so")
