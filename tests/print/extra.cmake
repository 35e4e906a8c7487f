# The PPD reader is compared with libcups' reading of the same files.
target_link_libraries(${TEST_TARGET} PRIVATE cups)
