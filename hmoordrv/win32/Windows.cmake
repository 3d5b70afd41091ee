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
