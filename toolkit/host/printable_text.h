// Messages quote file names and bytes read from files; a control byte among them (a line end, an escape
// sequence) would split the message's line or drive the terminal, so it is shown as an escape instead.
#pragma once

#include <string>

// text with every control byte (below 0x20, and 0x7F) as \n, \r, \t or \xHH; other bytes, also those
// of non-ASCII letters, unchanged.
std::string printableText(const std::string& text);
