// Whether the permission bits let this user write to a file or into a folder, read as cp reads them for
// a user: the owner's, the group's or the others' bits, whichever class the user is in. The bits are
// asked rather than the system, which lets the superuser write anywhere: a file its owner made
// read-only is kept from being replaced even then.
#pragma once

#include <string>

// Natively the write bit of the user's class; on Windows the file is not marked read-only. True when
// the path cannot be examined, so that the system's own refusal tells why.
bool bitsAllowWritingFile(const std::string& path);
// The same for creating and renaming names in folder ("" for the current folder). Windows marks no
// folder unwritable by a bit (its read-only mark says something else), so there it is always true.
bool bitsAllowWritingInFolder(const std::string& folder);
