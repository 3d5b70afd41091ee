// The Firebird client library opens its character set converters once and keeps them for the life
// of the process; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfbclient.so\n";
}
