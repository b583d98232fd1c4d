// The image call's data procedures. Two questions are answered from the text alone, before anything is
// decoded: does the call, or a definition it reaches, put a decode filter or the binary readstring
// between the file and the image (then the data are not the hexadecimal digits the loader reads), and,
// for «true N colorimage», does each procedure read one hexadecimal string of a known length. The
// statement text holds no braces, so the procedures are told apart by what they do: each one ends where
// it has read its one string and left just that.
#include "psread/data_procedures.h"

#include "common/byte_text.h"
#include "psread/reading_limits.h"

namespace {

// A stretch of text between blanks or PostScript's delimiters; a leading slash belongs to the name.
struct Word {
    const char* start;
    int32_t length;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool isDelimiter(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>';
}

bool nextWord(const char** cursor, Word* word) {
    const char* p = *cursor;
    while (isBlank(*p)) ++p;
    if (*p == '\0') return false;
    const char* start = p++;
    if (!isDelimiter(*start)) {
        while (*p != '\0' && !isBlank(*p) && !isDelimiter(*p) && *p != '/') ++p;
    }
    *word = {start, int32_t(p - start)};
    *cursor = p;
    return true;
}

bool wordIs(Word word, const char* text) { return textIsRun(text, word.start, word.length); }

// The first definition of the word, or -1; a word too long for a name has none.
int32_t definitionOf(const DefinitionTable* table, Word word) {
    if (word.length <= 0 || uint32_t(word.length) >= kWordBufferSize) return -1;
    char name[kWordBufferSize];
    for (int32_t i = 0; i < word.length; ++i) name[i] = word.start[i];
    name[word.length] = '\0';
    return findDefinition(table, name);
}

// The decode filters of PostScript's filter operator: data behind any of them are not plain hex.
constexpr const char* kDecodeFilters[] = {"ASCIIHexDecode", "ASCII85Decode", "FlateDecode", "RunLengthDecode",
                                          "LZWDecode",      "DCTDecode",     "CCITTFaxDecode"};

bool namesDecodeFilter(Word word) {
    if (word.start[0] == '/') word = {word.start + 1, word.length - 1};
    for (const char* filter : kDecodeFilters) {
        if (wordIs(word, filter)) return true;
    }
    return false;
}

// Whether the statement or any definition it reaches, each followed once, names a decode filter or
// calls readstring, which reads binary bytes unless the file defines a procedure of that name.
bool readsThroughOtherThanHex(const char* statement, const DefinitionTable* table) {
    bool entered[kMaxDefinitions] = {};
    int32_t pending[kMaxDefinitions];
    int32_t pendingCount = 0;
    for (const char* text = statement;;) {
        Word word;
        while (nextWord(&text, &word)) {
            if (namesDecodeFilter(word)) return true;
            // A literal name is data, not a call.
            if (word.start[0] == '/') continue;
            const int32_t found = definitionOf(table, word);
            if (found < 0) {
                if (wordIs(word, "readstring")) return true;
                continue;
            }
            if (!entered[found]) {
                entered[found] = true;
                pending[pendingCount++] = found;
            }
        }
        if (pendingCount == 0) return false;
        text = definitionBody(table->entries[pending[--pendingCount]]);
    }
}

// A number, or a name that comes down to one through one-word definitions; 0 for anything else.
uint32_t lengthOf(Word word, const DefinitionTable* table) {
    for (int32_t lookups = 0; lookups <= table->count; ++lookups) {
        uint32_t value = 0;
        bool digits = word.length > 0;
        for (int32_t i = 0; i < word.length && digits; ++i) {
            const char c = word.start[i];
            digits = isAsciiDigit(uint8_t(c));
            value = value * 10 + uint32_t(c - '0');
            if (value > kMaxPlaneUnit) return 0;
        }
        if (digits) return value;
        const int32_t found = definitionOf(table, word);
        if (found < 0) return 0;
        const char* body = definitionBody(table->entries[found]);
        if (!nextWord(&body, &word)) return 0;
        Word more;
        if (nextWord(&body, &more)) return 0;
    }
    return 0;
}

// What a data procedure leaves and reads, followed word by word: the file, strings of known lengths and
// readhexstring's flag are all it may handle.
enum class Operand : uint8_t { File, String, Flag };

struct Evaluation {
    Operand stack[kMaxProcedureStack];
    uint32_t lengths[kMaxProcedureStack];
    int32_t depth;
    int32_t reads;
    uint32_t unitBytes;
};

bool push(Evaluation* e, Operand operand, uint32_t length) {
    if (e->depth == kMaxProcedureStack) return false;
    e->stack[e->depth] = operand;
    e->lengths[e->depth] = length;
    ++e->depth;
    return true;
}

bool runWords(const Word* words, int32_t count, const DefinitionTable* table, Evaluation* e, int32_t nesting);

// A defined name: «N string» makes a string of N bytes; any other body runs as a procedure, bound or not.
bool runDefinition(Word name, const DefinitionTable* table, Evaluation* e, int32_t nesting) {
    const int32_t found = definitionOf(table, name);
    if (found < 0 || nesting == kMaxProcedureNesting) return false;
    const char* body = definitionBody(table->entries[found]);
    Word words[kMaxProcedureBodyWords];
    int32_t count = 0;
    Word word;
    while (nextWord(&body, &word)) {
        if (count == kMaxProcedureBodyWords) return false;
        words[count++] = word;
    }
    if (count == 2 && wordIs(words[1], "string")) {
        const uint32_t length = lengthOf(words[0], table);
        return length > 0 && push(e, Operand::String, length);
    }
    if (count > 0 && wordIs(words[count - 1], "bind")) --count;
    return count > 0 && runWords(words, count, table, e, nesting + 1);
}

bool runWords(const Word* words, int32_t count, const DefinitionTable* table, Evaluation* e, int32_t nesting) {
    for (int32_t i = 0; i < count; ++i) {
        const Word word = words[i];
        if (wordIs(word, "currentfile")) {
            if (!push(e, Operand::File, 0)) return false;
        } else if (wordIs(word, "readhexstring")) {
            if (e->depth < 2 || e->stack[e->depth - 1] != Operand::String || e->stack[e->depth - 2] != Operand::File)
                return false;
            const uint32_t length = e->lengths[e->depth - 1];
            e->depth -= 2;
            ++e->reads;
            e->unitBytes = length;
            if (!push(e, Operand::String, length) || !push(e, Operand::Flag, 0)) return false;
        } else if (wordIs(word, "pop")) {
            if (e->depth < 1) return false;
            --e->depth;
        } else if (wordIs(word, "exch")) {
            if (e->depth < 2) return false;
            const Operand top = e->stack[e->depth - 1];
            const uint32_t topLength = e->lengths[e->depth - 1];
            e->stack[e->depth - 1] = e->stack[e->depth - 2];
            e->lengths[e->depth - 1] = e->lengths[e->depth - 2];
            e->stack[e->depth - 2] = top;
            e->lengths[e->depth - 2] = topLength;
        } else if (!runDefinition(word, table, e, nesting)) {
            return false;
        }
    }
    return true;
}

bool holdsOneReadString(const Evaluation& e) {
    return e.reads == 1 && e.depth == 1 && e.stack[0] == Operand::String;
}

// The unit of data procedures written one after another: each must read one hexadecimal
// string, of the same length for all, and leave just that string. 0 when they do anything else.
uint32_t commonUnit(const Word* words, int32_t count, int32_t procedures, const DefinitionTable* table) {
    int32_t at = 0;
    uint32_t unit = 0;
    for (int32_t procedure = 0; procedure < procedures; ++procedure) {
        Evaluation e = {};
        while (!holdsOneReadString(e)) {
            if (at == count || !runWords(words + at, 1, table, &e, 0)) return 0;
            ++at;
        }
        while (at < count && wordIs(words[at], "bind")) ++at;
        // Sources of different lengths would not take turns in whole units.
        if (unit != 0 && e.unitBytes != unit) return 0;
        unit = e.unitBytes;
    }
    return at == count ? unit : 0;
}

struct CallTail {
    Word words[kCallTailWords];
    int32_t total;
    Word fromEnd(int32_t back) const { return words[(total - 1 - back) % kCallTailWords]; }
    bool holds(int32_t back) const { return back < total && back < kCallTailWords; }
};

void takeTail(const char* text, CallTail* tail) {
    tail->total = 0;
    Word word;
    while (nextWord(&text, &word)) tail->words[tail->total++ % kCallTailWords] = word;
}

// The unit of the procedures between the matrix's closing bracket and «true N colorimage».
uint32_t unitOfPlanes(const CallTail& tail, int32_t planes, const DefinitionTable* table) {
    constexpr int32_t kFirstBeforeTrue = 3;
    int32_t bracket = kFirstBeforeTrue;
    while (tail.holds(bracket) && !wordIs(tail.fromEnd(bracket), "]")) ++bracket;
    if (!tail.holds(bracket)) return 0;
    Word words[kCallTailWords];
    int32_t count = 0;
    for (int32_t back = bracket - 1; back >= kFirstBeforeTrue; --back) words[count++] = tail.fromEnd(back);
    return commonUnit(words, count, planes, table);
}

}  // namespace

ImageDataForm examineImageData(const char* statement, const char* callText, int32_t components,
                               const DefinitionTable* table) {
    ImageDataForm form = kPlainHexData;
    if (readsThroughOtherThanHex(statement, table)) {
        form.undecodable = true;
        return form;
    }
    CallTail tail;
    takeTail(callText, &tail);
    // «true» in front of the count: one procedure per component.
    if (components <= 1 || !tail.holds(2) || !wordIs(tail.fromEnd(0), "colorimage") || !wordIs(tail.fromEnd(2), "true"))
        return form;
    form.sources = components;
    form.unitBytes = unitOfPlanes(tail, components, table);
    form.undecodable = form.unitBytes == 0;
    return form;
}
