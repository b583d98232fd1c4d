// PostScript tokens read from a ByteInput: the file through the kernel, or a procedure's text kept in
// memory. States: between tokens (blanks and comments skipped) -> one token -> between tokens; a name or
// number ends at a blank or a delimiter, and the one blank that ends it is consumed (CR LF as one), as
// an interpreter's scanner does, so that data after `image` start where an interpreter's would.
// Strings are decoded as they are read: kept in the arena up to kMaxHeldString bytes, beyond that only
// counted, with their place in the file, so that hex and ASCII85 strings can be read again.
#pragma once

#include <cstdint>

#include "psimage/image_limits.h"
#include "psimage/ps_number.h"
#include "psimage/text_arena.h"
#include "psfilters/byte_input.h"

enum class TokenKind : uint8_t {
    End,
    Number,
    ExecName,       // name
    LiteralName,    // /name
    ImmediateName,  // //name
    String,
    ProcBegin,
    ProcEnd,
    ArrayBegin,
    ArrayEnd,
    DictBegin,
    DictEnd,
    Damaged,  // a syntax error, a string or comment without end, nesting past the limits, a read failure
};

enum class StringForm : uint8_t { Literal, Hex, Ascii85 };

struct Token {
    TokenKind kind;
    PsNumber number;
    uint8_t name[kMaxNameLength];
    uint32_t nameLength;
    bool nameTooLong;  // the name was longer than kMaxNameLength: only its first bytes are kept
    StringForm stringForm;
    bool stringHeld;  // the decoded bytes are in the arena at stringArenaOffset
    uint32_t stringArenaOffset;
    uint64_t stringLength;        // decoded bytes
    uint64_t stringContentStart;  // offset in the file of the first byte after ( < or <~
};

struct Tokenizer {
    ByteInput* input;
    TextArena* arena;       // where strings are kept
    uint64_t consumedBase;  // offset in the file of input's first unread byte at the last refill
    ByteSpan span;          // the bytes of the last peek
    uint32_t index;         // bytes of span already used
    uint64_t limit;         // offset in the file where the tokens end (a binary header's PostScript section)
};

void startTokenizer(Tokenizer* tokenizer, ByteInput* input, TextArena* arena, uint64_t startOffset,
                    uint64_t limit = UINT64_MAX);
// The next token; End at the end of the input.
void nextToken(Tokenizer* tokenizer, Token* token);
// Offset in the file of the next unread byte.
inline uint64_t tokenizerPosition(const Tokenizer* tokenizer) { return tokenizer->consumedBase + tokenizer->index; }
// The file's bytes after the last token, one at a time, as readline and readhexstring on currentfile
// take them: -1 at the end.
int peekRawByte(Tokenizer* tokenizer);
int takeRawByte(Tokenizer* tokenizer);
// Hands the used bytes back to the input, so that whoever reads it next starts at tokenizerPosition.
void syncTokenizer(Tokenizer* tokenizer);
// After a ProcBegin: the bytes of the procedure's body up to its closing brace, braces of inner
// procedures kept. Over memory input the body stays where it is (*body points into it); over a file it
// is copied to the arena. False when the body has no end, nests too deep or does not fit (the body is
// then skipped as far as it goes).
bool captureProcedure(Tokenizer* tokenizer, const uint8_t** body, uint32_t* length, bool* fits);

// The classes of bytes PostScript's scanner knows.
inline bool isPsBlank(uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }
inline bool isPsDelimiter(uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}
// A name's text as a number, if it is one (integers, reals, exponents, radix numbers).
bool parsePsNumber(const uint8_t* text, uint32_t length, PsNumber* number);
