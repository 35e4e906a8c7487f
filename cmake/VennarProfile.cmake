# vennar_core, the one library of subsystems 1 to 13.
#
# The polygon engine (geometry/clip, geometry/paths: the set operations, the
# normalisation, the point tests) is compiled with the profile of a training
# run, so that its hot loops and the branches they take are laid out as they
# are used: a copy of those sources is built instrumented, linked with the
# rest of the core into tools/vennar_geometry_profile, and run at build time;
# the core's own objects of the same sources are then compiled with its
# counts (-fprofile-use). Both compiles of a source name the same counts file
# (-dumpdir, -dumpbase), which also gives the file's internal functions the
# same identities in both, so that their counts are found. Functions the run
# never reaches are compiled as without a profile. The run is deterministic,
# so the objects are the same from one build to the next. Sanitizer, fuzzing
# and unoptimised builds, and compilers other than GCC, compile the engine as
# the rest.
set(VENNAR_PROFILED_SOURCES)
if(VENNAR_PROFILED_GEOMETRY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VENNAR_SANITIZE AND NOT VENNAR_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  file(GLOB VENNAR_PROFILED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/geometry/clip/*.cpp
       ${CMAKE_SOURCE_DIR}/geometry/paths/*.cpp)
  list(REMOVE_ITEM VENNAR_CORE_SOURCES ${VENNAR_PROFILED_SOURCES})
endif()

if(NOT VENNAR_PROFILED_SOURCES)
  add_library(vennar_core STATIC ${VENNAR_CORE_SOURCES})
  target_include_directories(vennar_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/plugins/include)
  target_link_libraries(vennar_core PUBLIC vennar_system)
  return()
endif()

set(VENNAR_PROFILE_DIR ${CMAKE_BINARY_DIR}/geometry_profile)
set(VENNAR_PROFILE_STAMP ${VENNAR_PROFILE_DIR}/counts.stamp)
file(MAKE_DIRECTORY ${VENNAR_PROFILE_DIR})
# The counts file of a source: VENNAR_PROFILE_DIR/<its path, "/" as "_">.gcda.
function(vennar_name_profile_counts)
  foreach(source ${VENNAR_PROFILED_SOURCES})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" name ${name})
    set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -dumpdir ${VENNAR_PROFILE_DIR}/ -dumpbase ${name})
  endforeach()
endfunction()

# The rest of the core, compiled once for both the training program and the
# library.
add_library(vennar_core_objects OBJECT ${VENNAR_CORE_SOURCES})
target_include_directories(vennar_core_objects PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/plugins/include)
target_link_libraries(vennar_core_objects PUBLIC vennar_system)
add_library(vennar_core_rest STATIC $<TARGET_OBJECTS:vennar_core_objects>)
target_include_directories(vennar_core_rest PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/plugins/include)
target_link_libraries(vennar_core_rest PUBLIC vennar_system)

add_subdirectory(tools/geometry_profile)

add_library(vennar_core STATIC $<TARGET_OBJECTS:vennar_core_objects> ${VENNAR_PROFILED_SOURCES})
target_include_directories(vennar_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/plugins/include)
target_link_libraries(vennar_core PUBLIC vennar_system)
target_compile_options(vennar_core PRIVATE -fprofile-use -fprofile-partial-training -Wno-missing-profile)
vennar_name_profile_counts()
# Source properties belong to their folder: the instrumented copies, made in
# tools/geometry_profile, do not wait for the run that they themselves make.
set_source_files_properties(${VENNAR_PROFILED_SOURCES} PROPERTIES OBJECT_DEPENDS ${VENNAR_PROFILE_STAMP})
add_dependencies(vennar_core vennar_geometry_profile_run)
