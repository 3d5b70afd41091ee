# Run by CPack after it made the package. CPack sums the sizes of the installed files following
# symbolic links, so the program counted twice in Installed-Size (the command is a link to it).
# The field is set again as dpkg-gencontrol counts: each file's size in KiB rounded up, one KiB for
# each folder and link.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(unpacked ${CPACK_TOPLEVEL_DIRECTORY}/installed-size)
  file(REMOVE_RECURSE ${unpacked})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${unpacked} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${unpacked}
    ${unpacked}/*)
  set(kib 0)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    endif()
    set(path ${unpacked}/${entry})
    if(IS_SYMLINK ${path} OR IS_DIRECTORY ${path})
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE ${path} bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ ${unpacked}/DEBIAN/control control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE ${unpacked}/DEBIAN/control "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${unpacked} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${unpacked})
  message(STATUS "Installed-Size of ${package}: ${kib} KiB")
endforeach()
