// The statement reader as the rules first read: one kernel read per byte and a seek back after each
// look-ahead, over the module's own plain rules.
#pragma once

#include <cstdint>

int32_t readStatementByteByByte(int32_t fileHandle, char* text, const char* endWord);
