// Registers or unregisters the plug-in's keys for a library path, as the library's registration
// entry points do; prints the result code.
#include "Plugin/windows/Registrar.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "register") != 0 && std::strcmp(argv[1], "unregister") != 0)) {
        std::fprintf(stderr, "usage: registration_probe register|unregister <library path>\n");
        return 2;
    }
    const auto keys = plugin::registration::registrationKeys(argv[2]);
    const HRESULT result = std::strcmp(argv[1], "register") == 0 ? plugin::registration::writeKeys(keys)
                                                                 : plugin::registration::removeKeys(keys);
    std::printf("result=%ld\n", static_cast<long>(result));
    return result == S_OK ? 0 : 1;
}
