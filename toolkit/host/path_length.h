// Windows programs that name files in the system's 8-bit code page, as this host and the filter
// module do, can reach no path of MAX_PATH (260) characters or more, however they spell it: the system
// then says only that the file or folder is not there. The host tells the real reason instead.
#pragma once

#include <string>

// On Windows, why name cannot be used when its full path is too long for the system ("NAME: the path
// is N characters long; Windows takes at most 259"); empty when it can, and always empty elsewhere.
std::string pathLengthRefusal(const std::string& name);
