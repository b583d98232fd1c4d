// Reads a PostScript text file as logical statements: one line, or one definition over as many lines
// as it takes to balance its slashes with "def" or the caller's end word.
#pragma once

#include <cstdint>

// Reads the next statement from the handle's current position into text (a statement buffer of
// kStatementBufferSize bytes). endWord, possibly empty, closes definitions as "def" does.
// 1: a statement is ready. -1: none could be completed; text then holds what this call stored, or its
// former content if it stored nothing. The file position is left as if read byte by byte.
int32_t readStatement(int32_t fileHandle, char* text, const char* endWord);
