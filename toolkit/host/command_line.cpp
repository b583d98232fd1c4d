#include "toolkit/host/command_line.h"

#include "toolkit/host/filter_module.h"
#include "toolkit/host/host_commands.h"

namespace {

const char kUsage[] =
    "usage: epsfilter info FILE...\n"
    "       epsfilter load FILE.eps OUT\n"
    "       epsfilter save IN OUT.eps\n"
    "       epsfilter --help | --version\n"
    "\n"
    "  info   describe each file: format code, width, height, bits per pixel, image size, compression\n"
#if defined(ZP_HOST_HAS_PNG)
    "  load   read an EPS file into OUT (.png, .pgm grey, .ppm colour or .pnm)\n"
    "  save   write IN (PGM, PPM or PNG; colour becomes grey) as an 8-bit EPS file\n"
#else
    "  load   read an EPS file into OUT (.pgm grey, .ppm colour or .pnm)\n"
    "  save   write IN (PGM or PPM; colour becomes grey) as an 8-bit EPS file\n"
#endif
    "\n"
    "Exit status: 0 on success, 1 when a file could not be read, written or recognised, 2 for a usage error.\n";

#if defined(_WIN32)
const char kModuleFile[] = "\\ZPEPS80N.DLL";
#else
const char kModuleFile[] = "/ZPEPS80N.DLL";
#endif

int usageError(std::ostream& err, const std::string& message) {
    err << "epsfilter: " << message << "\n" << kUsage;
    return kExitUsage;
}

}  // namespace

int runEpsfilter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 std::FILE* progressStream) {
    if (args.empty()) return usageError(err, "no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        out << kUsage;
        return kExitSuccess;
    }
    if (command == "--version") {
        out << "epsfilter " ZP_VERSION_TEXT "\n";
        return kExitSuccess;
    }
    const size_t operands = args.size() - 1;
    if (command == "info") {
        if (operands == 0) return usageError(err, "info needs at least one file");
    } else if (command == "load" || command == "save") {
        if (operands != 2) return usageError(err, command + " needs two files");
    } else {
        return usageError(err, "unknown command '" + command + "'");
    }

    FilterModule module;
    std::string error;
    if (!loadFilterModule(hostProgramFolder() + kModuleFile, &module, &error)) {
        err << "epsfilter: " << error << "\n";
        return kExitFailure;
    }
    FilterModuleGuard release{&module};
    const HostContext context{&module, &out, &err, progressStream};
    if (command == "info") return runInfoCommand(context, std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "load") return runLoadCommand(context, args[1], args[2]);
    return runSaveCommand(context, args[1], args[2]);
}
