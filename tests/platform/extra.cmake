# Locales for the date and number tests, compiled from the C library's locale
# sources into the build folder (the machine need not have them generated).
set(VENNAR_TEST_LOCALES_DIR ${CMAKE_BINARY_DIR}/test-locales)
set(test_locale_outputs)
foreach(test_locale en_US en_GB de_DE sv_SE ja_JP)
  set(out ${VENNAR_TEST_LOCALES_DIR}/${test_locale}.UTF-8/LC_TIME)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "localedef -c -i ${test_locale} -f UTF-8 ${VENNAR_TEST_LOCALES_DIR}/${test_locale}.UTF-8 || test -f ${out}"
    COMMENT "Compiling the test locale ${test_locale}")
  list(APPEND test_locale_outputs ${out})
endforeach()
add_custom_target(${TEST_TARGET}_locales DEPENDS ${test_locale_outputs})
add_dependencies(${TEST_TARGET} ${TEST_TARGET}_locales)
target_compile_definitions(${TEST_TARGET} PRIVATE VENNAR_TEST_LOCALES_DIR="${VENNAR_TEST_LOCALES_DIR}")

# A small module built from fixtures/module.vrs for the module resource tests.
add_library(platform_fixture_module MODULE)
vennar_add_resources(platform_fixture_module ${CMAKE_CURRENT_LIST_DIR}/fixtures/module.vrs)
set_target_properties(platform_fixture_module PROPERTIES
  PREFIX "" OUTPUT_NAME "fixture_module" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fixtures
  LINKER_LANGUAGE C)
target_link_options(platform_fixture_module PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} platform_fixture_module)
target_compile_definitions(${TEST_TARGET} PRIVATE
  PLATFORM_FIXTURE_MODULE="$<TARGET_FILE:platform_fixture_module>")

# A module holding the menus, pictures and dialog of the interface resource tests.
add_library(platform_menu_module MODULE)
vennar_add_resources(platform_menu_module ${CMAKE_CURRENT_LIST_DIR}/fixtures/interface.vrs)
set_target_properties(platform_menu_module PROPERTIES
  PREFIX "" OUTPUT_NAME "menu_module" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fixtures
  LINKER_LANGUAGE C)
target_link_options(platform_menu_module PRIVATE -nostartfiles -Wl,-z,noexecstack)
add_dependencies(${TEST_TARGET} platform_menu_module)
target_compile_definitions(${TEST_TARGET} PRIVATE
  PLATFORM_MENU_MODULE="$<TARGET_FILE:platform_menu_module>")

# Start-up and shut-down run twice in one process under AddressSanitizer:
# the platform layer's sources are compiled again with it, the rest of the
# program is linked as it is. CTest label "asan".
if(NOT VENNAR_SANITIZE)
  file(GLOB platform_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
  add_executable(test_platform_startup_asan ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp ${platform_sources}
    $<TARGET_OBJECTS:vennar_program_resources>)
  set_target_properties(test_platform_startup_asan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(test_platform_startup_asan PRIVATE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(test_platform_startup_asan PRIVATE -fsanitize=address)
  target_link_libraries(test_platform_startup_asan PRIVATE vennar_core GTest::gtest_main)
  target_compile_definitions(test_platform_startup_asan PRIVATE
    VENNAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VENNAR_PROGRAM_DIR="${VENNAR_PROGRAM_DIR}")
  add_dependencies(test_platform_startup_asan vennar lexopak)
  add_test(NAME platform_startup.asan COMMAND test_platform_startup_asan)
  set_tests_properties(platform_startup.asan PROPERTIES LABELS asan TIMEOUT 300
    ENVIRONMENT "VENNAR_DISPLAY=headless;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizer/leaks.supp")
endif()
