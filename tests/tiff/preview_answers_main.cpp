// Prints the answers line of each file named, after its name: run on two targets and compare.
#include <cstdio>
#include <string>

#include "tests/support/module_library.h"
#include "tests/support/test_files.h"
#include "tests/tiff/preview_answers.h"

int main(int argc, char** argv) {
    ModuleLibrary module;
    if (!loadModuleLibrary(programFolder() + "/ZPEPS80N.DLL", &module)) {
        std::fprintf(stderr, "preview-answers: ZPEPS80N.DLL cannot be loaded\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        std::printf("%s: %s\n", name.c_str(), previewAnswer(module, path).c_str());
    }
    unloadModuleLibrary(&module);
    return 0;
}
