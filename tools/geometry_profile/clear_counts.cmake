# Removes the counts files (*.gcda) in DIR.
file(GLOB counts ${DIR}/*.gcda)
if(counts)
  file(REMOVE ${counts})
endif()
