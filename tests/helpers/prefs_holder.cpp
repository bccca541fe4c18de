// Child process of the store tests: another program on the same store, kept open until the
// parent closes its standard input (or kills it).
//
//   prefs_holder STORE_PATH [KEY VALUE]
//
// Prints one line on opening: "held" when the store is backed by its file, "in use by ..."
// when another process holds it, "in memory" otherwise. With KEY VALUE it then sets the
// integer KEY, saves and prints "saved" or "save failed". It exits when its standard input
// ends.

#include "engine/prefs/Preferences.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: prefs_holder STORE_PATH [KEY VALUE]\n");
        return 2;
    }
    Engine::Preferences prefs{std::filesystem::path(argv[1])};
    if (prefs.IsPersistent())
        std::printf("held\n");
    else if (!prefs.InUseBy().empty())
        std::printf("in use by %s\n", prefs.InUseBy().c_str());
    else
        std::printf("in memory\n");
    if (argc == 4) {
        prefs.SetInt(argv[2], std::stoi(argv[3]));
        std::printf(prefs.Save() ? "saved\n" : "save failed\n");
    }
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {}
    return 0;
}
