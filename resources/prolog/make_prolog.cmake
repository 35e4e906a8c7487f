# Turns the prolog sources (one file per PSHD resource, LF line ends) into
# the CR LF text the job header copies byte for byte, and lists them for vrc.
# -DSOURCE_DIR=... -DOUT_DIR=...
file(GLOB prolog_sources ${SOURCE_DIR}/pshd_*.ps)
list(SORT prolog_sources)
set(listing "// Generated from resources/prolog: the PostScript prolog resources.\n")
foreach(source ${prolog_sources})
  get_filename_component(name ${source} NAME_WE)
  string(REPLACE "pshd_" "" id ${name})
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT_DIR}/${name}.ps.tmp "${text}")
  configure_file(${OUT_DIR}/${name}.ps.tmp ${OUT_DIR}/${name}.ps COPYONLY)
  string(APPEND listing "resource PSHD ${id} file \"${name}.ps\"\n")
endforeach()
file(WRITE ${OUT_DIR}/prolog.vrs.tmp "${listing}")
configure_file(${OUT_DIR}/prolog.vrs.tmp ${OUT_DIR}/prolog.vrs COPYONLY)
# The listing names the texts without holding them: it is touched on every
# run (a prolog source changed) so that the resources are compiled again.
file(TOUCH ${OUT_DIR}/prolog.vrs)
