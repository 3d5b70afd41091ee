# zeredira_windows_exports(<target> <dll file name>
#                          [DECORATED name:bytes ...] [UNDECORATED name:bytes ...] [CDECL name ...])
# Writes the module definition file that gives a Windows library exactly these exports and adds
# it to the target (ld also takes the import library's names from it).
#   DECORATED: standard-call functions exported under their decorated name on 32-bit x86
#     (_name@bytes); the import library keeps the compiler's own symbol for them.
#   UNDECORATED: standard-call functions exported under the plain name (the COM and NPAPI
#     entry points).
#   CDECL: plain C functions.
# On x86_64 every convention is the same one and every name is plain.
function(zeredira_windows_exports target dll)
  cmake_parse_arguments(ARG "" "" "DECORATED;UNDECORATED;CDECL" ${ARGN})
  set(text "LIBRARY ${dll}\nEXPORTS\n")
  foreach(kind DECORATED UNDECORATED)
    foreach(entry ${ARG_${kind}})
      string(REPLACE ":" ";" parts "${entry}")
      list(GET parts 0 name)
      list(GET parts 1 bytes)
      if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(APPEND text "  ${name}\n")
      elseif(kind STREQUAL "DECORATED")
        string(APPEND text "  ${name}@${bytes} == _${name}@${bytes}\n")
      else()
        string(APPEND text "  ${name} = ${name}@${bytes}\n")
      endif()
    endforeach()
  endforeach()
  foreach(name ${ARG_CDECL})
    string(APPEND text "  ${name}\n")
  endforeach()
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  file(WRITE ${def} "${text}")
  target_sources(${target} PRIVATE ${def})
endfunction()
