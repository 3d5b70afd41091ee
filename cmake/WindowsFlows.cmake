# The users' flows of the Windows program under wine64, one test a flow: the deployed program and
# the ui-script plugin against the Linux simulators and the loopback analysis service of a Linux
# build of this tree (uploader/workflows/tests/windows/flows_wine_test.py).
# The plugin's steps for the flows' file dialogs, shown texts, grid rows and answered boxes.
target_sources(zeredira_uiscript PRIVATE testsupport/uiscript/FileDialogs.cpp testsupport/uiscript/ShownTexts.cpp
                                         testsupport/uiscript/GridTicks.cpp testsupport/uiscript/BoxAnswers.cpp)

set(ZEREDIRA_LINUX_BUILD_DIR ${PROJECT_SOURCE_DIR}/build/asan CACHE PATH
  "Linux build folder whose simulators and loopback service the Wine tests start")
foreach(flow login hw2_upload hw2_upload_refused offline_save multi_device_load hvx_import first_generation_upload
             window_closed_during_read session_ended_during_read project_preparation
             backup_names_1252 backup_cyrillic_1252 backup_names_1251 backup_separator_look_alike_1251
             backup_trailing_dot offline_save_1251 offline_save_long_path_1252 hvx_import_1251 hvx_import_1252)
  add_test(NAME flows_wine_${flow}
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${PROJECT_SOURCE_DIR}/uploader/workflows/tests/windows/flows_wine_test.py
            ${flow} ${CMAKE_BINARY_DIR}/deploy ${CMAKE_BINARY_DIR}/uiscript ${PROJECT_SOURCE_DIR}
            ${ZEREDIRA_LINUX_BUILD_DIR})
endforeach()
