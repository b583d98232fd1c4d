/*
 * Sorts the argument words in one pass into the fields of a CommandLine: flags, options with a
 * value, and operands. A missing command or a missing option value stops the pass with an error;
 * whether the words suit the command is left to the caller.
 */
#include "toolkit/host/command_line_options.h"

namespace {

// The value of an option: the next word, or what follows "=" in "--name=value".
bool takeValue(const std::vector<std::string>& args, size_t* i, const std::string& name, std::string* value) {
    const std::string& word = args[*i];
    if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 && word[name.size()] == '=') {
        *value = word.substr(name.size() + 1);
        return true;
    }
    // The value is the next word whatever it looks like, and *i moves past it so that the caller's
    // loop does not read it again.
    if (*i + 1 == args.size()) return false;
    *value = args[++*i];
    return true;
}

// Only names longer than two characters take the "=" form: "--format=png" matches "--format",
// while "--formats" does not.
bool isOption(const std::string& word, const std::string& name) {
    return word == name || (name.size() > 2 && word.rfind(name + "=", 0) == 0);
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
    *line = CommandLine{};
    if (args.empty()) {
        *error = "no command given";
        return false;
    }
    line->command = args[0];
    const bool load = line->command == "load";
    const bool converts = load || line->command == "save";
    const bool takesFiles = converts || line->command == "info";
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        std::string* value = nullptr;
        const char* missing = nullptr;
        if (optionsEnded) {
            line->operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if ((load || line->command == "info") && word == "--letter") {
            line->letter = true;
            continue;
        }
        if (load && isOption(word, "--format")) {
            value = &line->format;
            missing = "--format needs a format";
        } else if (converts && word == "-o") {
            value = &line->folder;
            missing = "-o needs a folder";
        } else if (converts && word == "-j") {
            value = &line->threads;
            missing = "-j needs a number";
        } else if (takesFiles && isOption(word, "--files-from")) {
            value = &line->filesFrom;
            missing = "--files-from needs a file of names, or - for standard input";
        }
        if (value != nullptr) {
            // Cut at the first "=", so "--files-from=a=b" has the name "--files-from" and the
            // value "a=b".
            const std::string name = word.substr(0, word.find('='));
            if (!takeValue(args, &i, name, value)) {
                *error = missing;
                return false;
            }
            continue;
        }
        // A lone "-" names a stream and is no option. An unknown option is noted and still kept as
        // an operand, because the single-file forms read it as a file name.
        if (word.size() > 1 && word[0] == '-' && line->unknownOption.empty()) line->unknownOption = word;
        line->operands.push_back(word);
    }
    return true;
}
