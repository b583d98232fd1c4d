// The image call's data procedures. Two questions are answered from the text alone, before anything is
// decoded: does the call, or a definition it reaches, put a decode filter or the binary readstring
// between the file and the image (then the data are not the hexadecimal digits the loader reads), and,
// for «true N colorimage», does each procedure read one hexadecimal string of a known length. The
// statement text holds no braces, so the procedures are told apart by what they do: each one ends where
// it has read its one string and left just that.
#include "psread/data_procedures.h"

#include <cstdint>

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

// Whether p stands before end; a null end is the text's zero alone.
bool before(const char* p, const char* end) { return (end == nullptr || p < end) && *p != '\0'; }

// The next word before end (null: up to the text's zero). A string, «(...)» with its nesting and
// escapes or «<...>», is one word, so that what it holds is never taken for a name or an operator.
bool nextWordBefore(const char** cursor, const char* end, Word* word) {
    const char* p = *cursor;
    while (before(p, end) && isBlank(*p)) ++p;
    if (!before(p, end)) return false;
    const char* start = p++;
    if (*start == '(') {
        for (int32_t depth = 1; before(p, end) && depth > 0; ++p) {
            if (*p == '\\' && before(p + 1, end)) {
                ++p;
            } else if (*p == '(') {
                ++depth;
            } else if (*p == ')') {
                --depth;
            }
        }
    } else if (*start == '<' && before(p, end) && *p == '<') {
        ++p;
    } else if (*start == '<') {
        while (before(p, end) && *p != '>') ++p;
        if (before(p, end)) ++p;
    } else if (!isDelimiter(*start)) {
        while (before(p, end) && !isBlank(*p) && !isDelimiter(*p) && *p != '/') ++p;
    }
    *word = {start, int32_t(p - start)};
    *cursor = p;
    return true;
}

bool nextWord(const char** cursor, Word* word) { return nextWordBefore(cursor, nullptr, word); }

bool isString(Word word) {
    return word.start[0] == '(' || (word.start[0] == '<' && !(word.length == 2 && word.start[1] == '<'));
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
constexpr const char* kDecodeFilters[] = {"ASCIIHexDecode", "ASCII85Decode", "FlateDecode",   "RunLengthDecode",
                                          "LZWDecode",      "DCTDecode",     "CCITTFaxDecode"};

bool namesDecodeFilter(Word word) {
    if (word.start[0] == '/') word = {word.start + 1, word.length - 1};
    for (const char* filter : kDecodeFilters) {
        if (wordIs(word, filter)) return true;
    }
    return false;
}

// Whether the data source, the words from source to end, or any definition they reach, each followed
// once, names a decode filter or calls readstring, which reads binary bytes unless the file defines a
// procedure of that name. Strings are data, except a string made a name by «cvn».
bool readsThroughOtherThanHex(const char* source, const char* end, const DefinitionTable* table) {
    bool entered[kMaxDefinitions] = {};
    int32_t pending[kMaxDefinitions];
    int32_t pendingCount = 0;
    for (const char* text = source;;) {
        Word word;
        while (nextWordBefore(&text, end, &word)) {
            if (isString(word)) {
                const char* after = text;
                Word next;
                if (word.start[0] != '(' || word.length < 3 || !nextWordBefore(&after, end, &next) ||
                    !wordIs(next, "cvn"))
                    continue;
                word = {word.start + 1, word.length - 2};
            }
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
        end = nullptr;
    }
}

// Whether the data source ending at end is the file itself, «currentfile» or a name defined as it
// through one-word definitions, whose samples are binary bytes.
bool isTheFileItself(const char* source, const char* end, const DefinitionTable* table) {
    Word last = {nullptr, 0};
    Word word;
    for (const char* text = source; nextWordBefore(&text, end, &word);) last = word;
    if (last.start == nullptr) return false;
    for (int32_t lookups = 0; lookups <= table->count; ++lookups) {
        if (wordIs(last, "currentfile")) return true;
        const int32_t found = definitionOf(table, last);
        if (found < 0) return false;
        const char* body = definitionBody(table->entries[found]);
        Word more;
        if (!nextWord(&body, &last) || nextWord(&body, &more)) return false;
    }
    return false;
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

bool holdsOneReadString(const Evaluation& e) { return e.reads == 1 && e.depth == 1 && e.stack[0] == Operand::String; }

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

// The call's data source: the words between the matrix's closing bracket and the call, in text of
// length characters. The call is its last word, «image», or «colorimage» with the two words in front
// of it; where the text ends otherwise (the input ended, or it is a procedure's call site), the last
// word is left out when leaveLast says so. Without a bracket the source runs from the text's start.
struct SourceSpan {
    const char* start;
    const char* end;
    bool bracketed;
};

SourceSpan dataSourceIn(const char* text, int32_t length, bool leaveLast) {
    const char* end = text + length;
    const char* afterBracket = nullptr;
    const char* starts[3] = {nullptr, nullptr, nullptr};
    Word last = {nullptr, 0};
    Word word;
    for (const char* cursor = text; nextWordBefore(&cursor, end, &word);) {
        if (wordIs(word, "]")) afterBracket = cursor;
        starts[2] = starts[1];
        starts[1] = starts[0];
        starts[0] = word.start;
        last = word;
    }
    const char* sourceEnd = end;
    if (last.start != nullptr && wordIs(last, "image")) {
        sourceEnd = starts[0];
    } else if (last.start != nullptr && wordIs(last, "colorimage")) {
        sourceEnd = starts[2] != nullptr ? starts[2] : text;
    } else if (last.start != nullptr && leaveLast) {
        sourceEnd = starts[0];
    }
    const char* start = afterBracket != nullptr ? afterBracket : text;
    return {start, start < sourceEnd ? sourceEnd : start, afterBracket != nullptr};
}

}  // namespace

ImageDataForm examineImageData(const char* statement, int32_t siteLength, const char* callText, int32_t components,
                               const DefinitionTable* table) {
    ImageDataForm form = kPlainHexData;
    // A body that takes its data source from the stack has it at the call site, in front of its name.
    SourceSpan source = dataSourceIn(callText, textLength(callText), false);
    if (!source.bracketed && siteLength > 0) source = dataSourceIn(statement, siteLength, true);
    if (readsThroughOtherThanHex(source.start, source.end, table)) {
        form.undecodable = true;
        return form;
    }
    CallTail tail;
    takeTail(callText, &tail);
    // «true» in front of the count: one procedure per component, as many as the count's word says.
    const bool planes =
        components > 1 && tail.holds(2) && wordIs(tail.fromEnd(0), "colorimage") && wordIs(tail.fromEnd(2), "true");
    if (!planes) {
        form.undecodable = isTheFileItself(source.start, source.end, table);
        return form;
    }
    const Word count = tail.fromEnd(1);
    if (!wordIs(count, "3") && !wordIs(count, "4")) {
        form.undecodable = true;
        return form;
    }
    form.sources = wordIs(count, "3") ? 3 : 4;
    form.unitBytes = unitOfPlanes(tail, form.sources, table);
    form.undecodable = form.unitBytes == 0;
    return form;
}
