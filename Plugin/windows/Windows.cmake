# The plug-in's Windows side: its registration as an ActiveX control and an NPAPI plug-in.
add_library(plugin_registration STATIC windows/RegistryEntries.cpp windows/Registrar.cpp)
target_include_directories(plugin_registration PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(plugin_registration PUBLIC advapi32)

if(ZEREDIRA_WINE_TESTS)
  add_executable(registration_probe windows/tests/registration_probe.cpp)
  target_link_libraries(registration_probe PRIVATE plugin_registration)
  add_test(NAME plugin_registration_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/registration_wine_test.py
            $<TARGET_FILE:registration_probe> ${PROJECT_SOURCE_DIR})
endif()
