#include "toolkit/host/command_line.h"

#include "toolkit/host/filter_module.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/temporary_files.h"

namespace {

const char kUsage[] =
    "usage: epsfilter info FILE...\n"
    "       epsfilter load [--format FORMAT] FILE.eps OUT\n"
    "       epsfilter save IN OUT.eps\n"
    "       epsfilter --help | --version\n"
    "\n"
    "  info   describe each file: format code, width, height, bits per pixel, image size, compression\n"
#if defined(ZP_HOST_HAS_PNG)
    "  load   read an EPS file into OUT (.png, .pgm grey, .ppm colour or .pnm)\n"
    "  save   write IN (PGM, PPM or PNG; colour becomes grey) as an 8-bit EPS file\n"
    "  --format png|pgm|ppm|pnm   the format of load's OUT whatever its name\n"
#else
    "  load   read an EPS file into OUT (.pgm grey, .ppm colour or .pnm)\n"
    "  save   write IN (PGM or PPM; colour becomes grey) as an 8-bit EPS file\n"
    "  --format pgm|ppm|pnm   the format of load's OUT whatever its name\n"
#endif
    "\n"
    "A file name '-' is standard input or standard output (load writes PNM there unless --format says\n"
    "otherwise). An existing output is replaced only when the command succeeds.\n"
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
    // Operands, with load's --format FORMAT (or --format=FORMAT) taken out wherever it stands.
    std::vector<std::string> operands;
    std::string format;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (command == "load" && word.rfind("--format=", 0) == 0) {
            format = word.substr(9);
        } else if (command == "load" && word == "--format") {
            if (i + 1 == args.size()) return usageError(err, "--format needs a format");
            format = args[++i];
        } else {
            operands.push_back(word);
        }
    }
    if (command == "info") {
        if (operands.empty()) return usageError(err, "info needs at least one file");
    } else if (command == "load" || command == "save") {
        if (operands.size() != 2) return usageError(err, command + " needs two files");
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
    // An interrupted run must leave no temporary file behind.
    removeTemporaryFilesOnSignals();
    const HostContext context{&module, &out, &err, progressStream};
    if (command == "info") return runInfoCommand(context, operands);
    if (command == "load") return runLoadCommand(context, operands[0], operands[1], format);
    return runSaveCommand(context, operands[0], operands[1]);
}
