// Reads a PostScript text file as logical statements: one line, or one definition over as many lines
// as it takes to balance its slashes with "def" or the caller's end word.
#pragma once

#include <cstdint>

#include "common/vector_paths.h"
#include "psread/definition_table.h"
#include "psread/statement_source.h"

// Reads the next statement from the handle's current position into text (a statement buffer of
// kStatementBufferSize bytes). endWord, possibly empty, closes definitions as "def" does.
// 1: a statement is ready. -1: none could be completed; text then holds what this call stored, or its
// former content if it stored nothing. The file position is left as if read byte by byte.
int32_t readStatement(int32_t fileHandle, char* text, const char* endWord);

// The same from a source that keeps its read-ahead from one statement to the next: the position is
// left as if read byte by byte only once the source is closed. On 1, *length is the text's length up to
// its first zero (a zero byte of the file ends the text).
// With a table and searched, a statement the image search would find no call in may be stored as the
// search leaves it, with *searched then true (the search's shortcut, image_search_paths.h).
int32_t readStatementFrom(StatementSource* source, char* text, const char* endWord, VectorPath path, int32_t* length,
                          const DefinitionTable* table = nullptr, bool* searched = nullptr);
