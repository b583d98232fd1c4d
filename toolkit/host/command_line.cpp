/*
 * Turns the argument words into one run of a command and its exit status. The words are parsed
 * into a CommandLine, checkCommandLine tests that record against the rules of its command, and the
 * -o DIR forms also have their BatchCommand filled there. Names from a list file join the operands
 * next, and only then is the filter module loaded, so that a usage error is reported without
 * touching it. The module stays loaded until the chosen command has returned its status.
 */
#include "toolkit/host/command_line.h"

#include <algorithm>
#include <thread>

#include "toolkit/host/command_line_options.h"
#include "toolkit/harness/filter_module.h"
#include "toolkit/host/host_commands.h"
#include "toolkit/host/host_limits.h"
#include "toolkit/host/name_list.h"
#include "toolkit/host/printable_text.h"
#include "toolkit/host/temporary_files.h"

namespace {

const char kUsage[] =
    "usage: epsfilter info FILE... [--files-from LIST]\n"
    "       epsfilter load [--format FORMAT] FILE.eps OUT\n"
    "       epsfilter save IN OUT.eps\n"
    "       epsfilter load -o DIR [--format FORMAT] [-j N] FILE.eps... [--files-from LIST]\n"
    "       epsfilter save -o DIR [-j N] IN... [--files-from LIST]\n"
    "       epsfilter --help | --version\n"
    "\n"
    "  info   describe each file: format code, width, height, bits per pixel, image size, compression\n"
    "  load   read an EPS file into OUT (.png, .tif, .pgm grey, .ppm colour or .pnm)\n"
    "  save   write IN (PGM, PPM, PNG or TIFF; colour becomes grey) as an 8-bit EPS file\n"
    "  --format png|tif|pgm|ppm|pnm   the format of load's OUT whatever its name\n"
    "  --letter   (info, load) read as the module's first pair does: its hexadecimal images only\n"
    "  -o DIR  convert every file into DIR, each named after its input (load: .png unless --format\n"
    "          says otherwise; save: .eps), N files at once (-j; default: one per processor)\n"
    "  --files-from LIST  also the files named in LIST, one a line ('-': standard input)\n"
    "  --     what follows is a file name, even when it begins with '-'\n"
    "\n"
    "A file name '-' is standard input or standard output (load writes PNM there unless --format says\n"
    "otherwise). An existing output is replaced only when the command succeeds.\n"
    "Exit status: 0 on success, 1 when a file could not be read, written or recognised, 2 for a usage error.\n";

#if defined(_WIN32)
const char kModuleFile[] = "\\ZPEPS80N.DLL";
#else
const char kModuleFile[] = "/ZPEPS80N.DLL";
#endif

// -j N: a whole number from 1 to kMaxBatchThreads; none given means one thread per processor.
bool parseThreadCount(const std::string& text, size_t* threads) {
    // hardware_concurrency may give 0 when the count is unknown, hence the lower bound: 0 becomes
    // 1, 8 stays 8 and 512 becomes 256.
    if (text.empty()) {
        *threads = std::max(1u, std::min(unsigned(kMaxBatchThreads), std::thread::hardware_concurrency()));
        return true;
    }
    // stoul would accept a sign or leading spaces and throws on overflow, so only digits pass, and
    // at most nine of them, which fit a 32-bit unsigned long. "0" passes here and is refused by
    // the range test below.
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *threads = size_t(std::stoul(text));
    return *threads >= 1 && *threads <= kMaxBatchThreads;
}

int usageError(std::ostream& err, const std::string& message) {
    err << "epsfilter: " + printableText(message) + "\n" << kUsage;
    return kExitUsage;
}

// What the checked command line asks for; the usage error in *error, else empty.
std::string checkCommandLine(const CommandLine& line, BatchCommand* batch) {
    // The tests run from the command word to the details, and the first that fails gives the
    // message. An info line or a single-file line returns early and leaves *batch at its defaults.
    const std::string& command = line.command;
    const bool converts = command == "load" || command == "save";
    if (command != "info" && !converts) return "unknown command '" + command + "'";
    const bool many = command == "info" || !line.folder.empty();
    if (!line.filesFrom.empty() && !many) return "--files-from needs info or -o DIR";
    // The list has not been read yet, so its presence alone excuses a line without operands;
    // runEpsfilter tests the joined names once it has them.
    const bool namesListed = !line.filesFrom.empty();
    if (command == "info") {
        if (line.operands.empty() && !namesListed) return "info needs at least one file";
        return "";
    }
    // An unknown option is not refused in this form but counts as a file name: "load --fast a.eps
    // b.png" has three operands and fails with "needs two files".
    if (line.folder.empty()) {
        if (!line.threads.empty()) return "-j needs -o DIR";
        if (line.operands.size() != 2) return command + " needs two files";
        return "";
    }
    if (line.operands.empty() && !namesListed) return command + " -o DIR needs at least one file";
    // Among many files a mistyped option would only fail as a file; a file named so is ./-name or
    // follows "--".
    if (!line.unknownOption.empty()) return "unknown option '" + line.unknownOption + "'";
    if (!parseThreadCount(line.threads, &batch->threads))
        return "-j needs a number from 1 to " + std::to_string(kMaxBatchThreads);
    batch->load = command == "load";
    batch->folder = line.folder;
    batch->format = line.format;
    return "";
}

}  // namespace

int runEpsfilter(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 std::FILE* progressStream) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(args, &line, &error)) return usageError(err, error);
    // The help and version words stand in the command's place and must be answered before
    // checkCommandLine, which would refuse them as unknown commands.
    if (line.command == "--help" || line.command == "-h") {
        out << kUsage;
        return kExitSuccess;
    }
    if (line.command == "--version") {
        out << "epsfilter " ZP_VERSION_TEXT "\n";
        return kExitSuccess;
    }
    BatchCommand batch;
    error = checkCommandLine(line, &batch);
    if (!error.empty()) return usageError(err, error);
    std::vector<std::string> files = line.operands;
    // A list that cannot be read gives the failure status, 1, and no usage text, since the command
    // line itself was well formed.
    if (!line.filesFrom.empty() && !readNameList(line.filesFrom, &files, &error)) {
        err << "epsfilter: " + printableText(error) + "\n";
        return kExitFailure;
    }
    // Only an empty list leads here: without --files-from, checkCommandLine has already refused a
    // line with no operands.
    if (files.empty()) return usageError(err, line.filesFrom + ": names no file");
    batch.inputs = files;

    FilterModule module;
    if (!loadFilterModule(hostProgramFolder() + kModuleFile, &module, &error)) {
        err << "epsfilter: " + printableText(error) + "\n";
        return kExitFailure;
    }
    // Declared after a successful load, since a failed one holds nothing. It unloads the module on
    // each return below, and context points to that module, so the guard must outlive the command.
    FilterModuleGuard release{&module};
    if (!line.letter) useWiderReading(&module);
    // An interrupted run must leave no temporary file behind.
    removeTemporaryFilesOnSignals();
    const HostContext context{&module, &out, &err, progressStream};
    if (line.command == "info") return runInfoCommand(context, files);
    if (!batch.folder.empty()) return runBatchCommand(context, batch);
    // Without a folder, checkCommandLine let load and save through only with exactly two operands,
    // so both indexes exist.
    if (line.command == "load") return runLoadCommand(context, files[0], files[1], line.format);
    return runSaveCommand(context, files[0], files[1]);
}
