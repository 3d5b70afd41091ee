# hmoordrv.dll: COM ports found through the registry, opened with the Win32 serial API.
add_library(hmoordrv_core STATIC
  ${hmoordrv_portable_sources}
  win32/RegistryPorts.cpp
  win32/Win32SerialPort.cpp)
target_include_directories(hmoordrv_core PUBLIC ${PROJECT_SOURCE_DIR})

add_library(hmoordrv SHARED Exports.cpp)
target_link_libraries(hmoordrv PRIVATE hmoordrv_core)
target_include_directories(hmoordrv INTERFACE ${PROJECT_SOURCE_DIR})
set_target_properties(hmoordrv PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
zeredira_windows_exports(hmoordrv hmoordrv.dll CDECL
  getDeviceCount getDeviceSettings setDeviceSettings getMeasurementInfo getMeasurementData
  removeMeasurements selectDevice_CommPort selectDevice_Index selectDevice_SerialNumber
  setEventHandler)

if(ZEREDIRA_WINE_TESTS)
  add_executable(hmoor_probe tests/windows/hmoor_probe.cpp)
  target_link_libraries(hmoor_probe PRIVATE hmoordrv)
  add_test(NAME hmoor_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/hmoor_wine_test.py
            $<TARGET_FILE:hmoor_probe> ${ZEREDIRA_LINUX_BUILD_DIR}/simulators/hmoor/hmoor-sim
            ${PROJECT_SOURCE_DIR})
endif()
