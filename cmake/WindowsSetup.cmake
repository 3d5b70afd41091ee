# The setup program (build/windows64-program/setup/): makensis, from Debian's nsis, packs the
# deploy folder, the browser plug-in built here from the same sources as in the DLL builds, a
# Start menu entry and an uninstaller. Its Wine tests install, start and remove it.
find_program(MAKENSIS makensis REQUIRED)

# The plug-in keeps its static runtime, as the drivers do.
foreach(dir platform/pluginkit Plugin)
  add_subdirectory(${dir})
endforeach()
target_link_options(npHavelmoorUploaderPlugin PRIVATE -static -static-libgcc -static-libstdc++ -s)

set(setup_dir ${CMAKE_BINARY_DIR}/setup)
set(setup_exe ${setup_dir}/HavelmoorZeredira-${PROJECT_VERSION}-setup.exe)
set(setup_defines ${setup_dir}/defines.nsh)
set(setup_files ${setup_dir}/files.nsh)
file(CONFIGURE OUTPUT ${setup_defines}.in CONTENT [[
!ifndef VERSION
!define VERSION "@PROJECT_VERSION@"
!endif
!ifndef OUTFILE
!define OUTFILE "@setup_exe@"
!endif
!define PLUGIN "$<TARGET_FILE:npHavelmoorUploaderPlugin>"
!ifndef FILES
!define FILES "@setup_files@"
!endif
]] @ONLY)
file(GENERATE OUTPUT ${setup_defines} INPUT ${setup_defines}.in)

# Made again when the program, a library of ours, the deploy list or the script changes.
add_custom_command(OUTPUT ${setup_exe}
  COMMAND ${CMAKE_COMMAND} -DDEPLOY=${CMAKE_BINARY_DIR}/deploy -DSTAGING=${setup_dir}/files
          -DSTRIP=${CMAKE_STRIP} -DOUTPUT=${setup_files}
          -P ${PROJECT_SOURCE_DIR}/packaging/windows/SetupFiles.cmake
  COMMAND ${MAKENSIS} -V2 -DSETUP_DEFINES=${setup_defines} ${PROJECT_SOURCE_DIR}/packaging/windows/setup.nsi
  DEPENDS deploy $<TARGET_FILE:uploader> $<TARGET_FILE:HW2Driver> $<TARGET_FILE:hmoordrv>
          $<TARGET_FILE:npHavelmoorUploaderPlugin> ${setup_defines}
          ${PROJECT_SOURCE_DIR}/cmake/WindowsDeploy.cmake
          ${PROJECT_SOURCE_DIR}/packaging/windows/SetupFiles.cmake
          ${PROJECT_SOURCE_DIR}/packaging/windows/setup.nsi
  BYPRODUCTS ${setup_files}
  COMMENT "Setup program ${setup_exe}"
  VERBATIM)
add_custom_target(setup ALL DEPENDS ${setup_exe})

foreach(row install-start-uninstall upgrade upgrade-into-another-folder folder-with-data-of-its-own
            uninstall-while-running)
  add_test(NAME setup_${row}_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${PROJECT_SOURCE_DIR}/packaging/windows/tests/setup_wine_test.py
            ${row} ${setup_exe} ${CMAKE_BINARY_DIR}/deploy ${CMAKE_BINARY_DIR}/uiscript ${PROJECT_SOURCE_DIR}
            ${MAKENSIS} ${setup_defines} $<TARGET_FILE:options_probe>)
endforeach()
