# vennar_add_resources(<target> <source.vrs>...)
# Compiles resource sources with the resource compiler into a resource
# section and links it into <target> as the ELF section ".rsrc".
function(vennar_add_resources target)
  set(sources ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_rsrc)
  set(blob ${out_dir}/${target}.rsrc)
  set(depfile ${out_dir}/${target}.rsrc.d)
  set(asm ${out_dir}/${target}_rsrc.S)
  set(abs_sources)
  foreach(s ${sources})
    get_filename_component(a ${s} ABSOLUTE)
    list(APPEND abs_sources ${a})
  endforeach()
  add_custom_command(
    OUTPUT ${blob}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND vrc -o ${blob} -M ${depfile} ${abs_sources}
    DEPENDS vrc ${abs_sources}
    DEPFILE ${depfile}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  file(MAKE_DIRECTORY ${out_dir})
  file(WRITE ${asm}.in
    "\t.section .rsrc,\"a\",@progbits\n\t.balign 16\n\t.incbin \"${blob}\"\n\t.section .note.GNU-stack,\"\",@progbits\n")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${blob})
  target_sources(${target} PRIVATE ${asm})
endfunction()
