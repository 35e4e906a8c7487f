# The program as a process of its own, reporting what it shows and receives
# (program_main.cc), once with the program's resources and once with string
# list 500 one string short, for the start-up check of the string counts.
add_executable(vennar_e2e_program ${CMAKE_CURRENT_LIST_DIR}/program_main.cc $<TARGET_OBJECTS:vennar_program_resources>)
target_link_libraries(vennar_e2e_program PRIVATE vennar_core)
set_target_properties(vennar_e2e_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${TEST_TARGET} vennar_e2e_program)
target_compile_definitions(${TEST_TARGET} PRIVATE VENNAR_E2E_PROGRAM="$<TARGET_FILE:vennar_e2e_program>")

set(damaged_dir ${CMAKE_CURRENT_BINARY_DIR}/damaged_program)
set(strings_source ${CMAKE_SOURCE_DIR}/resources/startup_strings.vrs)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${strings_source})
file(READ ${strings_source} strings_text)
# The last string of list 500 goes, so that every other string keeps its index.
string(REGEX REPLACE "\n[^\n]*// 527\n" "\n" damaged_text "${strings_text}")
if(damaged_text STREQUAL strings_text)
  message(FATAL_ERROR "string 527 of list 500 not found in ${strings_source}")
endif()
# Written through a copy that changes the file only when its text changes:
# a file rewritten by every configure would rebuild the damaged program each time.
file(WRITE ${damaged_dir}/startup_strings.vrs.new "${damaged_text}")
configure_file(${damaged_dir}/startup_strings.vrs.new ${damaged_dir}/startup_strings.vrs COPYONLY)
file(GLOB damaged_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.vrs)
list(REMOVE_ITEM damaged_sources ${strings_source})
list(APPEND damaged_sources ${damaged_dir}/startup_strings.vrs ${VENNAR_FONT_CATALOGUE_SOURCE})
add_executable(vennar_damaged_start ${CMAKE_CURRENT_LIST_DIR}/program_main.cc)
target_link_libraries(vennar_damaged_start PRIVATE vennar_core)
vennar_add_resources(vennar_damaged_start ${damaged_sources})
set_target_properties(vennar_damaged_start PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${TEST_TARGET} vennar_damaged_start)
target_compile_definitions(${TEST_TARGET} PRIVATE VENNAR_DAMAGED_PROGRAM="$<TARGET_FILE:vennar_damaged_start>")

# The screen tests type through an X server of their own (XTEST) and read its screen back.
pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::E2E_X11)

# The spelling commands open the main dictionary in the program folder,
# which for the program run in-process is this test program's own folder:
# a folder of its own, so that the dictionaries beside it are not beside
# the other test programs, whose tests expect none.
set(E2E_PROGRAM_DIR ${CMAKE_BINARY_DIR}/tests/e2e_program)
set_target_properties(${TEST_TARGET} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${E2E_PROGRAM_DIR})
add_dependencies(${TEST_TARGET} spelling_dictionaries)
foreach(dictionary "Dictionary-U.S. English.dct" "Dictionary-International English.dct")
  add_custom_command(TARGET ${TEST_TARGET} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink "${VENNAR_PROGRAM_DIR}/${dictionary}" "${E2E_PROGRAM_DIR}/${dictionary}"
    VERBATIM)
endforeach()
