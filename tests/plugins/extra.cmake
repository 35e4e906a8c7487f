# The plug-in host's tests run from a folder of their own, so that the
# modules folders beside them are theirs alone. The test modules are built
# into plugin_modules/ as .VNT files; each test copies the ones it needs.
set(PLUGIN_HOST_DIR ${CMAKE_BINARY_DIR}/tests/plugin_host)
set(PLUGIN_MODULES_DIR ${CMAKE_BINARY_DIR}/tests/plugin_modules)
set_target_properties(${TEST_TARGET} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PLUGIN_HOST_DIR})
target_compile_definitions(${TEST_TARGET} PRIVATE PLUGIN_MODULES_DIR="${PLUGIN_MODULES_DIR}")

# vennar_test_module(<name> SOURCE <cpp or NONE> CREATOR <code> NAME <display name>
#   [VERSION <major>] [DEFINES ...] [INFO_SIZE short] [MAY_REGISTER 1] [EXTRA about])
function(vennar_test_module name)
  cmake_parse_arguments(M "" "SOURCE;CREATOR;NAME;VERSION;INFO_SIZE;MAY_REGISTER;EXTRA" "DEFINES" ${ARGN})
  if(NOT M_VERSION)
    set(M_VERSION 1)
  endif()
  if(NOT M_MAY_REGISTER)
    set(M_MAY_REGISTER 0)
  endif()
  set(vrs ${CMAKE_CURRENT_BINARY_DIR}/plugin_module_sources/${name}.vrs)
  set(M_STRINGS "")
  set(M_RESOURCES "")
  if(M_EXTRA STREQUAL "about")
    # Version strings and information strings in a string table, in the
    # interface language 3 and neutral.
    set(M_STRINGS " \"FileVersion\" \"2.5.1\" \"LegalCopyright\" \"(c) Test Makers\"")
    set(M_RESOURCES "stringtable {\n    29061 \"Language three description\"\n    29001 \"Neutral description\"\n    29002 \"Test Makers Inc.\"\n}\n")
  endif()
  if(M_INFO_SIZE STREQUAL "short")
    set(info "resource VTZZ 100 { u32 0  pad 28  chars 4 \"${M_CREATOR}\"  pad 4 }")
  else()
    set(info "resource VTZZ 100 {\n    u32 0  pad 28  chars 4 \"${M_CREATOR}\"  pad 24  u32 7  pad 58  u8 1  u8 ${M_MAY_REGISTER}  pad 52\n    chars 64 \"About ${M_NAME}\"  pad 90  chars 64 \"${M_NAME}\"  pad 24  chars 64 \"More about ${M_NAME}\"\n}")
  endif()
  file(WRITE ${vrs}.new "// Generated for the plug-in host's tests.\n${info}\n${M_RESOURCES}version 1 {\n    fileversion ${M_VERSION} 0 0 0\n    productversion ${M_VERSION} 0 0 0\n    strings \"040904E4\" { \"FileDescription\" \"${M_NAME}\"${M_STRINGS} }\n    translation 0x0409 0x04E4\n}\n")
  configure_file(${vrs}.new ${vrs} COPYONLY)
  add_library(${name} MODULE)
  vennar_add_resources(${name} ${vrs})
  if(M_SOURCE STREQUAL "NONE")
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE C)
    target_link_options(${name} PRIVATE -nostartfiles -Wl,-z,noexecstack)
  else()
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/modules/${M_SOURCE})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/plugins/include)
    target_compile_definitions(${name} PRIVATE ${M_DEFINES})
    target_compile_options(${name} PRIVATE -fvisibility=hidden)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".VNT"
    LIBRARY_OUTPUT_DIRECTORY ${PLUGIN_MODULES_DIR})
  add_dependencies(${TEST_TARGET} ${name})
endfunction()

vennar_test_module(Alpha SOURCE test_module.cpp CREATOR TAL1 NAME "Alpha Tools")
vennar_test_module(Beta SOURCE test_module.cpp CREATOR TBE2 NAME "Beta Tools" DEFINES TM_CREATOR=0x32454254)
vennar_test_module(WrongInterface SOURCE test_module.cpp CREATOR TB05 NAME "Wrong Interface"
  DEFINES TM_CREATOR=0x35304254 TM_INTERFACE=10)
vennar_test_module(DataFifteen SOURCE test_module.cpp CREATOR TB06 NAME "Data Fifteen"
  DEFINES TM_CREATOR=0x36304254 TM_VERSION_WORD=0x8031000Fu)
vennar_test_module(DataFourteen SOURCE test_module.cpp CREATOR TD14 NAME "Data Fourteen"
  DEFINES TM_CREATOR=0x34314454 TM_VERSION_WORD=0x8031000Eu)
vennar_test_module(Release48 SOURCE test_module.cpp CREATOR TL48 NAME "Release 48"
  DEFINES TM_CREATOR=0x38344C54 TM_VERSION_WORD=0x80300000u)
vennar_test_module(Release41 SOURCE test_module.cpp CREATOR TL41 NAME "Release 41"
  DEFINES TM_CREATOR=0x31344C54 TM_VERSION_WORD=0x40290000u)
vennar_test_module(DuplicateOne SOURCE test_module.cpp CREATOR TDUP NAME "Duplicate One" DEFINES TM_CREATOR=0x50554454)
vennar_test_module(DuplicateTwo SOURCE test_module.cpp CREATOR TDUP NAME "Duplicate Two" DEFINES TM_CREATOR=0x50554454)
vennar_test_module(DuplicateSame SOURCE test_module.cpp CREATOR TDUP NAME "Duplicate One" DEFINES TM_CREATOR=0x50554454)
vennar_test_module(FailsActivation SOURCE test_module.cpp CREATOR TF17 NAME "Fails Activation"
  DEFINES TM_CREATOR=0x37314654 TM_ACTIVATE_ANSWER=5)
vennar_test_module(FailsHooks SOURCE test_module.cpp CREATOR TF25 NAME "Fails Hooks"
  DEFINES TM_CREATOR=0x35324654 TM_HOOKS_ANSWER=6)
vennar_test_module(FailsSetup SOURCE test_module.cpp CREATOR TF18 NAME "Fails Setup"
  DEFINES TM_CREATOR=0x38314654 TM_SETUP_ANSWER=7)
vennar_test_module(NoIdentity SOURCE test_module.cpp CREATOR TNID NAME "No Identity" DEFINES TM_IDENTITY=0)
vennar_test_module(EnvFirst SOURCE test_module.cpp CREATOR TEV1 NAME "Environment First"
  DEFINES TM_CREATOR=0x31564554 TM_SPOILS_ENVIRONMENT)
vennar_test_module(EnvSecond SOURCE test_module.cpp CREATOR TEV2 NAME "Environment Second"
  DEFINES TM_CREATOR=0x32564554 TM_SPOILS_ENVIRONMENT)
vennar_test_module(FromResource SOURCE test_module.cpp CREATOR TFRS NAME "From Resource" MAY_REGISTER 1
  DEFINES TM_IDENTITY=2)
vennar_test_module(ShortInfo SOURCE test_module.cpp CREATOR TSHI NAME "Short Info" INFO_SIZE short
  DEFINES TM_CREATOR=0x49485354)
vennar_test_module(RaisesFlag SOURCE test_module.cpp CREATOR TRFL NAME "Raises Flag"
  DEFINES TM_CREATOR=0x4C465254 TM_RAISES_COMMAND_FLAG)
vennar_test_module(SelfRepair SOURCE test_module.cpp CREATOR TSRP NAME "Self Repair"
  DEFINES TM_CREATOR=0x50525354 TM_REPAIRS_ITSELF)
vennar_test_module(HostFunctions SOURCE test_module.cpp CREATOR THFN NAME "Host Functions"
  DEFINES TM_CREATOR=0x4E464854 TM_RESOLVES_HOST_FUNCTIONS)
vennar_test_module(OwnManager SOURCE test_module.cpp CREATOR TOMG NAME "Own Manager"
  DEFINES TM_CREATOR=0x474D4F54 TM_TAKES_MANAGER)
vennar_test_module(Services SOURCE test_module.cpp CREATOR TSVC NAME "Services"
  DEFINES TM_CREATOR=0x43565354 TM_USES_SERVICES)
vennar_test_module(Described SOURCE test_module.cpp CREATOR TDSC NAME "Described" VERSION 2 EXTRA about
  DEFINES TM_CREATOR=0x43534454)
vennar_test_module(NoEntry SOURCE NONE CREATOR TNOE NAME "No Entry")
vennar_test_module(Older SOURCE older_module.cpp CREATOR TOLD NAME "Older Module")
# Older-interface modules of the program's kill list (every version obsolete).
vennar_test_module(OlderPreview SOURCE older_module.cpp CREATOR ZPRV NAME "Older Preview" DEFINES TM_CREATOR=0x5652505A)
vennar_test_module(OlderMonitor SOURCE older_module.cpp CREATOR ZDBG NAME "Older Monitor" DEFINES TM_CREATOR=0x4742445A)
# Creators of the program's kill list: every version obsolete; the first
# three characters; a version above the highest obsolete one; may still run.
vennar_test_module(KilledPreview SOURCE test_module.cpp CREATOR ZPRV NAME "Preview Test" VERSION 9
  DEFINES TM_CREATOR=0x5652505A)
vennar_test_module(KilledExport SOURCE test_module.cpp CREATOR ZXTQ NAME "Export Tools Q" VERSION 2
  DEFINES TM_CREATOR=0x5154585A)
vennar_test_module(NewerSeparation SOURCE test_module.cpp CREATOR ZSEP NAME "Separation Tools" VERSION 2
  DEFINES TM_CREATOR=0x5045535A)
vennar_test_module(ListedColour SOURCE test_module.cpp CREATOR ZCXT NAME "Colour Extras" VERSION 1
  DEFINES TM_CREATOR=0x5458435A)
# Older-interface modules that note their messages and let the test answer.
vennar_test_module(OlderFirst SOURCE older_messages.cc CREATOR TMS1 NAME "Older First"
  DEFINES TM_CREATOR=0x31534D54 TM_NUMBER=1)
vennar_test_module(OlderSecond SOURCE older_messages.cc CREATOR TMS2 NAME "Older Second"
  DEFINES TM_CREATOR=0x32534D54 TM_NUMBER=2)
# An older-interface module with a menu entry of its own that changes a preference block.
vennar_test_module(OlderMenu SOURCE older_menu.cc CREATOR TMNM NAME "Older Menu")

# The manager is also tried by mouse and keys on an X server of its own.
pkg_check_modules(PLUGINS_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${TEST_TARGET} PRIVATE PkgConfig::PLUGINS_X11)

# The dialog operations of the numbered table are tried on the framework
# tests' dialog template.
add_dependencies(${TEST_TARGET} ui_fixture)
target_compile_definitions(${TEST_TARGET} PRIVATE UI_FIXTURE="${CMAKE_BINARY_DIR}/tests/ui_fixture.so")
