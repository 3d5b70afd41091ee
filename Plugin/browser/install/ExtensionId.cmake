# The browser extension's fixed identities, read from its manifest: the Chromium id (derived from
# the manifest's public key as Chromium derives it: the first 32 hex digits of the key's SHA-256,
# each digit d written as the letter 'a' + d) and the Firefox id.
function(read_extension_ids manifest chromium_var firefox_var)
  file(READ ${manifest} json)
  string(JSON key GET "${json}" key)
  string(JSON gecko GET "${json}" browser_specific_settings gecko id)
  execute_process(
    COMMAND sh -c "printf '%s' \"$1\" | base64 -d | sha256sum" sh "${key}"
    OUTPUT_VARIABLE digest RESULT_VARIABLE failed)
  if(failed OR NOT digest MATCHES "^[0-9a-f]+")
    message(FATAL_ERROR "cannot derive the extension id from ${manifest}")
  endif()
  string(SUBSTRING "${digest}" 0 32 hex)
  set(letters abcdefghijklmnop)
  set(id "")
  foreach(i RANGE 31)
    string(SUBSTRING "${hex}" ${i} 1 digit)
    math(EXPR value "0x${digit}")
    string(SUBSTRING "${letters}" ${value} 1 letter)
    string(APPEND id "${letter}")
  endforeach()
  set(${chromium_var} ${id} PARENT_SCOPE)
  set(${firefox_var} ${gecko} PARENT_SCOPE)
endfunction()
