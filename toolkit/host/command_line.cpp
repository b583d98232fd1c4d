#include "toolkit/host/command_line.h"

#include <algorithm>
#include <thread>

#include "toolkit/host/filter_module.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/temporary_files.h"

namespace {

const char kUsage[] =
    "usage: epsfilter info FILE...\n"
    "       epsfilter load [--format FORMAT] FILE.eps OUT\n"
    "       epsfilter save IN OUT.eps\n"
    "       epsfilter load -o DIR [--format FORMAT] [-j N] FILE.eps...\n"
    "       epsfilter save -o DIR [-j N] IN...\n"
    "       epsfilter --help | --version\n"
    "\n"
    "  info   describe each file: format code, width, height, bits per pixel, image size, compression\n"
    "  load   read an EPS file into OUT (.png, .tif, .pgm grey, .ppm colour or .pnm)\n"
    "  save   write IN (PGM, PPM, PNG or TIFF; colour becomes grey) as an 8-bit EPS file\n"
    "  --format png|tif|pgm|ppm|pnm   the format of load's OUT whatever its name\n"
    "  --letter   (info, load) read as the module's first pair does: its hexadecimal images only\n"
    "  -o DIR  convert every file into DIR, each named after its input (load: .png unless --format\n"
    "          says otherwise; save: .eps), N files at once (-j; default: one per processor)\n"
    "\n"
    "A file name '-' is standard input or standard output (load writes PNM there unless --format says\n"
    "otherwise). An existing output is replaced only when the command succeeds.\n"
    "Exit status: 0 on success, 1 when a file could not be read, written or recognised, 2 for a usage error.\n";

#if defined(_WIN32)
const char kModuleFile[] = "\\ZPEPS80N.DLL";
#else
const char kModuleFile[] = "/ZPEPS80N.DLL";
#endif

// -j N: a whole number of 1 or more; none given means one thread per processor.
bool parseThreadCount(const std::string& text, size_t* threads) {
    if (text.empty()) {
        *threads = std::max(1u, std::thread::hardware_concurrency());
        return true;
    }
    if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *threads = size_t(std::stoul(text));
    return *threads >= 1;
}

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
    // Operands, with load's --format FORMAT (or --format=FORMAT) and the batch's -o DIR and -j N taken
    // out wherever they stand.
    std::vector<std::string> operands;
    std::string format, folder, threads;
    bool letter = false;
    const bool converts = command == "load" || command == "save";
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if ((command == "info" || command == "load") && word == "--letter") {
            letter = true;
        } else if (command == "load" && word.rfind("--format=", 0) == 0) {
            format = word.substr(9);
        } else if (command == "load" && word == "--format") {
            if (i + 1 == args.size()) return usageError(err, "--format needs a format");
            format = args[++i];
        } else if (converts && word == "-o") {
            if (i + 1 == args.size()) return usageError(err, "-o needs a folder");
            folder = args[++i];
        } else if (converts && word == "-j") {
            if (i + 1 == args.size()) return usageError(err, "-j needs a number");
            threads = args[++i];
        } else {
            operands.push_back(word);
        }
    }
    BatchCommand batch;
    if (command == "info") {
        if (operands.empty()) return usageError(err, "info needs at least one file");
    } else if (converts && !folder.empty()) {
        if (operands.empty()) return usageError(err, command + " -o DIR needs at least one file");
        // Among many files a mistyped option would only fail as a file; a file named so is ./-name.
        for (const std::string& operand : operands)
            if (operand.size() > 1 && operand[0] == '-') return usageError(err, "unknown option '" + operand + "'");
        if (!parseThreadCount(threads, &batch.threads)) return usageError(err, "-j needs a number of 1 or more");
        batch.load = command == "load";
        batch.folder = folder;
        batch.format = format;
        batch.inputs = operands;
    } else if (converts) {
        if (!threads.empty()) return usageError(err, "-j needs -o DIR");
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
    if (!letter) useWiderReading(&module);
    // An interrupted run must leave no temporary file behind.
    removeTemporaryFilesOnSignals();
    const HostContext context{&module, &out, &err, progressStream};
    if (command == "info") return runInfoCommand(context, operands);
    if (!batch.folder.empty()) return runBatchCommand(context, batch);
    if (command == "load") return runLoadCommand(context, operands[0], operands[1], format);
    return runSaveCommand(context, operands[0], operands[1]);
}
