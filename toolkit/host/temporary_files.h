// The host's temporary files: new files under names no other file has, each known to a clean-up that
// removes it when the program is ended by a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE; on
// Windows a console control event), so that an interrupted run leaves nothing behind. Safe on any
// number of threads: no clean-up comes between a file's creation and its entry.
#pragma once

#include <string>

struct TemporaryFile {
    std::string path;
    int slot = -1;  // its entry in the clean-up's list; -1 when there is no file
};

// Creates a new, empty file in folder, readable and writable by its owner; its descriptor, or -1 with
// errno set and nothing created.
int createTemporaryFile(const std::string& folder, TemporaryFile* file);
// Removes the file and forgets it; nothing for a record without a file.
void removeTemporaryFile(TemporaryFile* file);
// Renames the file to target, replacing what target names, and forgets it; false with the system's
// reason in *reason, the temporary file still in place.
bool renameTemporaryFile(TemporaryFile* file, const std::string& target, std::string* reason);
// Sets up the clean-up on signals before any other thread of the host is made; later calls do nothing.
void removeTemporaryFilesOnSignals();
// The system's folder for temporary files ($TMPDIR or /tmp; GetTempPathA on Windows).
std::string systemTemporaryFolder();
// folder and name joined by the system's separator ("" stands for the current folder).
std::string joinPath(const std::string& folder, const std::string& name);
