# zeredira_debian_source(<source package> <out variable>)
# Debian packages some libraries only for Linux (minizip, libdeflate). The Windows build
# compiles them from their Debian source packages, fetched with apt-get source (its own
# deb-src list, so the system's apt setup stays as it is) and unpacked with dpkg-source into
# the build folder once; <out variable> names the unpacked folder. Nothing is copied into the tree.
function(zeredira_debian_source package out)
  set(root ${CMAKE_BINARY_DIR}/debian-sources)
  set(folder ${root}/${package})
  if(NOT EXISTS ${folder}/debian/changelog)
    set(apt ${root}/apt)
    file(MAKE_DIRECTORY ${apt}/lists/partial ${root}/download)
    file(WRITE ${apt}/sources.list
      "deb-src http://deb.debian.org/debian bookworm main\n"
      "deb-src http://deb.debian.org/debian-security bookworm-security main\n")
    set(options -o Dir::Etc::SourceList=${apt}/sources.list -o Dir::Etc::SourceParts=/dev/null
                -o Dir::State::Lists=${apt}/lists -o APT::Sandbox::User=root)
    if(NOT EXISTS ${apt}/lists/lock)
      execute_process(COMMAND apt-get ${options} update OUTPUT_QUIET RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "apt-get update of the deb-src list failed")
      endif()
    endif()
    execute_process(COMMAND apt-get ${options} source --download-only ${package}
      WORKING_DIRECTORY ${root}/download OUTPUT_QUIET RESULT_VARIABLE failed)
    file(GLOB dsc ${root}/download/${package}_*.dsc)
    if(failed OR NOT dsc)
      message(FATAL_ERROR "apt-get source ${package} failed")
    endif()
    file(REMOVE_RECURSE ${folder})
    # apt-get source checked the files against the archive's signed index; dpkg-source only
    # warns that it has no keyring for the uploader's own signature.
    execute_process(COMMAND dpkg-source -x ${dsc} ${folder}
      OUTPUT_QUIET ERROR_VARIABLE messages RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-source -x ${dsc} failed:\n${messages}")
    endif()
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()
