# The recorders' USB ids as the drivers are built with them, read from the drivers' own headers, so
# that the udev rules and the drivers have one source. Configuring again follows a change of them.
#
# zeredira_read_usb_ids() sets, in the caller's scope:
#   ZEREDIRA_HW2_VENDOR_ID, ZEREDIRA_HW2_PRODUCT_ID  four lower-case hexadecimal digits
#   ZEREDIRA_BRIDGE_PRODUCT_IDS                       list of the same, one per USB-serial bridge
#                                                     (the driver takes them from any vendor)
#   ZEREDIRA_BRIDGE_SERIAL_PREFIX                     the text a recorder bridge's USB serial begins with

function(zeredira_hex4 value out)
  string(TOLOWER "${value}" value)
  string(LENGTH "${value}" length)
  while(length LESS 4)
    string(PREPEND value "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

function(zeredira_read_usb_ids)
  set(hw2_header ${PROJECT_SOURCE_DIR}/HW2Driver/src/DevicePath.h)
  set(bridge_header ${PROJECT_SOURCE_DIR}/hmoordrv/PortDiscovery.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${hw2_header} ${bridge_header})

  file(READ ${hw2_header} hw2)
  foreach(id Vendor Product)
    if(NOT hw2 MATCHES "kRecorder${id}Id = 0x([0-9a-fA-F]+);")
      message(FATAL_ERROR "kRecorder${id}Id not found in ${hw2_header}")
    endif()
    string(TOUPPER ${id} upper)
    zeredira_hex4(${CMAKE_MATCH_1} hex)
    set(ZEREDIRA_HW2_${upper}_ID ${hex} PARENT_SCOPE)
  endforeach()

  file(READ ${bridge_header} bridge)
  if(NOT bridge MATCHES "kBridgeProductIds\\[\\] = {([^}]*)}")
    message(FATAL_ERROR "kBridgeProductIds not found in ${bridge_header}")
  endif()
  string(REGEX MATCHALL "k[A-Za-z]+" names "${CMAKE_MATCH_1}")
  set(products "")
  foreach(name IN LISTS names)
    if(NOT bridge MATCHES "${name} = \"[Pp][Ii][Dd]_([0-9a-fA-F]+)\";")
      message(FATAL_ERROR "${name} not found in ${bridge_header}")
    endif()
    zeredira_hex4(${CMAKE_MATCH_1} hex)
    list(APPEND products ${hex})
  endforeach()
  if(NOT products)
    message(FATAL_ERROR "No bridge product id in kBridgeProductIds of ${bridge_header}")
  endif()
  set(ZEREDIRA_BRIDGE_PRODUCT_IDS ${products} PARENT_SCOPE)

  if(NOT bridge MATCHES "kRecorderSerialPrefix = \"([A-Za-z0-9_-]+)\";")
    message(FATAL_ERROR "kRecorderSerialPrefix not found in ${bridge_header}")
  endif()
  set(ZEREDIRA_BRIDGE_SERIAL_PREFIX ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# A udev glob that matches the text with its letters in either case, as the driver compares
# product ids and serials.
function(zeredira_any_case_glob text out)
  set(glob "")
  string(LENGTH "${text}" length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${text}" ${i} 1 c)
    string(TOUPPER "${c}" upper)
    string(TOLOWER "${c}" lower)
    if(upper STREQUAL lower)
      string(APPEND glob "${c}")
    else()
      string(APPEND glob "[${upper}${lower}]")
    endif()
  endforeach()
  set(${out} "${glob}" PARENT_SCOPE)
endfunction()
