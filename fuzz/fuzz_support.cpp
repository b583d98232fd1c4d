#include "fuzz/fuzz_support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kernel/kernel_services.h"
#include "toolkit/kernel/kernel_toolkit.h"

namespace {

std::string programFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }

void* lookUp(void* library, const char* name) {
    void* entry = dlsym(library, name);
    if (entry == nullptr) {
        std::fprintf(stderr, "fuzz: %s missing\n", name);
        std::abort();
    }
    return entry;
}

}  // namespace

const FuzzModule& fuzzModule() {
    static const FuzzModule module = [] {
        const std::string path = programFolder() + "/ZPEPS80N.DLL";
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "fuzz: cannot load %s: %s\n", path.c_str(), dlerror());
            std::abort();
        }
        FuzzModule loaded;
        loaded.info = reinterpret_cast<decltype(loaded.info)>(lookUp(library, "fltInfo"));
        loaded.load = reinterpret_cast<decltype(loaded.load)>(lookUp(library, "fltLoad"));
        loaded.save = reinterpret_cast<decltype(loaded.save)>(lookUp(library, "fltSave"));
        return loaded;
    }();
    return module;
}

const std::string& fuzzFilePath(const char* tag) {
    static const std::string folder = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    static thread_local std::string path;
    path = folder + "/zpeps-fuzz-" + std::to_string(getpid()) + "-" + tag;
    return path;
}

void writeFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

KernelCountsGuard::KernelCountsGuard()
    : blocks(KernelTestLiveBlocks()),
      handles(KernelTestOpenHandles()),
      bitmaps(KernelTestLiveBitmaps()),
      palettes(KernelTestLivePalettes()) {}

KernelCountsGuard::~KernelCountsGuard() {
    const bool clean = KernelTestLiveBlocks() == blocks && KernelTestOpenHandles() == handles &&
                       KernelTestLiveBitmaps() == bitmaps && KernelTestLivePalettes() == palettes &&
                       KernelTestHooksAreDefault() == 1;
    if (!clean) {
        std::fprintf(stderr, "fuzz: left behind: blocks %d -> %d, handles %d -> %d, bitmaps %d -> %d, palettes %d -> %d, hooks %s\n",
                     blocks, KernelTestLiveBlocks(), handles, KernelTestOpenHandles(), bitmaps,
                     KernelTestLiveBitmaps(), palettes, KernelTestLivePalettes(),
                     KernelTestHooksAreDefault() ? "restored" : "exchanged");
        std::abort();
    }
}

int32_t identifyWith(const FuzzModule& module, const std::string& path, FltFileInfo* info) {
    const int32_t handle = KernelOpen(path.c_str(), kOpenBinary, kPermissionRead);
    if (handle < 0) std::abort();
    FltInfoRequest request = {};
    request.fileHandle = handle;
    request.fileInfo = info;
    const int32_t result = module.info(&request);
    if (KernelClose(handle) != 0) std::abort();
    return result;
}
