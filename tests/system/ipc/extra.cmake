# The second start of the single-instance test is a program of its own.
add_executable(vennar_second_instance ${CMAKE_CURRENT_LIST_DIR}/second_instance_main.cc)
target_link_libraries(vennar_second_instance PRIVATE vennar_system)
set_target_properties(vennar_second_instance PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${TEST_TARGET} vennar_second_instance)
target_compile_definitions(${TEST_TARGET} PRIVATE
  VENNAR_SECOND_INSTANCE="$<TARGET_FILE:vennar_second_instance>")
