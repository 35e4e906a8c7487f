# lcms2 is the outside referee of the colour arithmetic (tests only).
target_link_libraries(${TEST_TARGET} PRIVATE lcms2)
