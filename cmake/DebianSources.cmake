# zeredira_debian_source(<source package> <out variable>)
# Debian packages some libraries only for Linux (minizip, libdeflate). The Windows build
# compiles them from their Debian source packages, fetched with apt-get source and unpacked with
# dpkg-source into the build folder once; <out variable> names the unpacked folder. Nothing is
# copied into the tree.

# The system's package sources, turned into source-package sources in <apt>/sources.list and
# <apt>/sources.list.d/, so that apt-get source needs no change to the system's apt setup.
function(zeredira_source_lists apt)
  set(text "")
  if(EXISTS /etc/apt/sources.list)
    file(READ /etc/apt/sources.list text)
  endif()
  string(REGEX REPLACE "(^|\n)[ \t]*deb[ \t]" "\\1deb-src " text "${text}")
  file(WRITE ${apt}/sources.list "${text}")
  file(GLOB parts /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  foreach(part IN LISTS parts)
    get_filename_component(name ${part} NAME)
    file(READ ${part} text)
    if(name MATCHES "\\.list$")
      string(REGEX REPLACE "(^|\n)[ \t]*deb[ \t]" "\\1deb-src " text "${text}")
    else()
      string(REGEX REPLACE "(^|\n)Types:[^\n]*" "\\1Types: deb-src" text "${text}")
    endif()
    file(WRITE ${apt}/sources.list.d/${name} "${text}")
  endforeach()
endfunction()

function(zeredira_debian_source package out)
  set(root ${CMAKE_BINARY_DIR}/debian-sources)
  set(folder ${root}/${package})
  if(NOT EXISTS ${folder}/debian/changelog)
    set(apt ${root}/apt)
    file(MAKE_DIRECTORY ${apt}/lists/partial ${apt}/sources.list.d ${root}/download)
    zeredira_source_lists(${apt})
    set(options -o Dir::Etc::SourceList=${apt}/sources.list -o Dir::Etc::SourceParts=${apt}/sources.list.d
                -o Dir::State::Lists=${apt}/lists -o APT::Sandbox::User=root)
    if(NOT EXISTS ${apt}/lists/lock)
      execute_process(COMMAND apt-get ${options} update OUTPUT_QUIET RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "apt-get update of the source-package lists failed")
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
