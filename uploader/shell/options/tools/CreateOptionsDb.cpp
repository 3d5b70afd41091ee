// zeredira-create-options-db <path>: creates a new, empty options database for the program.
#include "shell/options/OptionsDatabase.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s <database file>\n", argv[0]);
        return 2;
    }
    try {
        createOptionsDatabase(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
