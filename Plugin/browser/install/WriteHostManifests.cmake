# Run by `cmake --install`: writes the native messaging host manifests for Chromium and Firefox,
# naming the host where it is installed. Expects HOST_NAME, HOST_DESCRIPTION, HOST_RELATIVE_PATH,
# CHROMIUM_EXTENSION_ID, FIREFOX_EXTENSION_ID and MANIFEST_RELATIVE_DIR.
set(host_path "${CMAKE_INSTALL_PREFIX}/${HOST_RELATIVE_PATH}")
# The browsers read the path from JSON; a prefix that would need escaping is refused.
string(ASCII 1 first_control)
string(ASCII 31 last_control)
if(NOT IS_ABSOLUTE "${host_path}" OR host_path MATCHES "[\"\\\\]"
   OR host_path MATCHES "[${first_control}-${last_control}]")
  message(FATAL_ERROR "the install prefix must be an absolute path without quotes, backslashes or control characters: ${CMAKE_INSTALL_PREFIX}")
endif()

function(write_host_manifest browser allowed_key allowed_value)
  set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${MANIFEST_RELATIVE_DIR}/${browser}/${HOST_NAME}.json")
  message(STATUS "Installing: ${file}")
  file(WRITE "${file}" "{
  \"name\": \"${HOST_NAME}\",
  \"description\": \"${HOST_DESCRIPTION}\",
  \"path\": \"${host_path}\",
  \"type\": \"stdio\",
  \"${allowed_key}\": [\"${allowed_value}\"]
}
")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

write_host_manifest(chromium allowed_origins "chrome-extension://${CHROMIUM_EXTENSION_ID}/")
write_host_manifest(firefox allowed_extensions "${FIREFOX_EXTENSION_ID}")
