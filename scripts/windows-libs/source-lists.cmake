# cmake -DAPT=<folder> -P source-lists.cmake: writes the source-package lists made from the
# system's package sources into <folder>, as the DLL build does.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DebianSources.cmake)
file(MAKE_DIRECTORY ${APT}/lists/partial ${APT}/sources.list.d)
zeredira_source_lists(${APT})
