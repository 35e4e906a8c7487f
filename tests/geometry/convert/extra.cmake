# FreeType reads the font files independently, as the referee of glyph outlines.
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::FREETYPE)
# A fixture module holding a pane's templates for the pane services' tests.
add_library(geometry_convert_fixture MODULE)
vennar_add_resources(geometry_convert_fixture ${CMAKE_CURRENT_LIST_DIR}/fixtures/pane_fixture.vrs)
set_target_properties(geometry_convert_fixture PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LINKER_LANGUAGE C)
target_link_options(geometry_convert_fixture PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} geometry_convert_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE PANE_FIXTURE="${CMAKE_BINARY_DIR}/tests/geometry_convert_fixture.so")
