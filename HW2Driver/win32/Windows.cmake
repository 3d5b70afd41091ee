# HW2Driver.dll: SetupAPI and WinUSB for recorders, loopback TCP for the simulator link.
add_library(hw2_core STATIC
  ${hw2_portable_sources}
  src/win32/LoopbackLinkSocket.cpp
  src/win32/HandOutBlocks.cpp
  src/win32/SeriesBlock.cpp
  src/win32/WinUsbTransport.cpp)
target_include_directories(hw2_core PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(hw2_core PUBLIC setupapi winusb ws2_32)

add_library(HW2Driver SHARED src/Exports.cpp src/win32/LibraryEntry.cpp)
target_compile_definitions(HW2Driver PRIVATE HW2DRIVER_BUILDING)
target_link_libraries(HW2Driver PRIVATE hw2_core)
target_include_directories(HW2Driver INTERFACE ${PROJECT_SOURCE_DIR})
set_target_properties(HW2Driver PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
zeredira_windows_exports(HW2Driver HW2Driver.dll DECORATED
  HW2_interfaceInit:4 HW2_interfaceExit:4 HW2_getDeviceCount:0 HW2_getDeviceSerialNumbers:4
  HW2_getDeviceStatus:8 HW2_getDeviceStatusEx:8
  HW2_getMeasurementInfos:8 HW2_getMeasurementInfosEx:8 HW2_freeMeasurementInfos:4
  HW2_getMeasurementData:12 HW2_getMeasurementDataEx:12 HW2_freeMeasurementData:4
  HW2_getDeviceSettings:8 HW2_getDeviceSettingsEx:8 HW2_setDeviceSettings:8 HW2_setDeviceSettingsEx:8
  HW2_setDeviceTime:12 HW2_setDeviceTimeEx:12 HW2_setDefaultSettings:4 HW2_setDefaultSettingsEx:4
  HW2_deleteAllMeasurements:4 HW2_deleteAllMeasurementsEx:4 HW2_deleteMeasurement:8 HW2_deleteMeasurementEx:8
  HW2_rebootDevice:8 HW2_rebootDeviceEx:8 HW2_formatDevice:4 HW2_formatDeviceEx:4
  HW2_setLogLevel:8 HW2_getDriverLogs:4)

if(ZEREDIRA_WINE_TESTS)
  add_executable(hw2_probe tests/windows/hw2_probe.cpp)
  target_link_libraries(hw2_probe PRIVATE HW2Driver)
  add_test(NAME hw2_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/hw2_wine_test.py
            $<TARGET_FILE:hw2_probe> ${ZEREDIRA_LINUX_BUILD_DIR}/bin/hw2-simulator
            ${PROJECT_SOURCE_DIR})
endif()
