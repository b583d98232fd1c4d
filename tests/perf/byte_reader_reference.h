// The statement reader as it first was, kept as the reference for the block-reading one.
#pragma once

#include <cstdint>

int32_t readStatementByteByByte(int32_t fileHandle, char* text, const char* endWord);
