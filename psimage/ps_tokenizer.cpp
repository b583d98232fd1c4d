// PostScript tokens: blanks and comments skipped, strings decoded, numbers read as exact fractions.
#include "psimage/ps_tokenizer.h"

#include "common/byte_text.h"

namespace {

// Cuts a stream of bytes into PostScript tokens, one for each nextToken call. All bytes pass
// through peekByte and takeByte, which refill the span from the input and stop at the limit.
// nextToken chooses the token by its first byte and leaves strings, names and numbers to their own
// readers. Decoded strings and the raw text of captured procedures share one arena, and whichever
// is being read must stay the last thing in it, because giving up on it moves the arena's end
// back. startTokenizer comes first; syncTokenizer must run before another reader takes over the
// input.
constexpr int kEnd = -1;

// Looks at the next byte without using it. The limit is tested first, since the span may hold
// bytes past it. A refill can replace the span, so pointers into the old one must not be kept
// across a call.
int peekByte(Tokenizer* t) {
    if (t->consumedBase + t->index >= t->limit) return kEnd;
    if (t->index < t->span.size) return t->span.data[t->index];
    // The used bytes are handed back before the next peek, and base and index move together so the
    // position stays the same: base 100 with index 40 becomes base 140 with index 0.
    consumeInput(t->input, t->index);
    t->consumedBase += t->index;
    t->index = 0;
    t->span = peekInput(t->input);
    // An empty span means the end or a failed read alike; nextToken tells them apart by the
    // input's failure field.
    return t->span.size > 0 ? t->span.data[0] : kEnd;
}

int takeByte(Tokenizer* t) {
    const int c = peekByte(t);
    if (c != kEnd) ++t->index;
    return c;
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Keeps a string's bytes while they fit; afterwards only counts them.
struct StringSink {
    // Neither pointer is owned; both must outlive the reading of the string.
    Token* token;
    TextArena* arena;
};

void startSink(StringSink* sink, Token* token, TextArena* arena, StringForm form, uint64_t contentStart) {
    sink->token = token;
    sink->arena = arena;
    token->kind = TokenKind::String;
    token->stringForm = form;
    token->stringHeld = true;
    // The offset is where the string will start and also the mark put returns to when the string
    // cannot be held.
    token->stringArenaOffset = arena->used;
    token->stringLength = 0;
    token->stringContentStart = contentStart;
}

// Counts every decoded byte, held or not, so stringLength is the full length even for a string
// that was given up.
void put(StringSink* sink, uint8_t byte) {
    Token* token = sink->token;
    if (token->stringHeld && (token->stringLength >= kMaxHeldString || !appendByte(sink->arena, byte))) {
        token->stringHeld = false;
        // Gives back the whole string, not just its tail: a string is held completely or not at
        // all. This is right only while nothing else has been appended since startSink.
        sink->arena->used = token->stringArenaOffset;
    }
    ++token->stringLength;
}

void damaged(Token* token) { token->kind = TokenKind::Damaged; }

// Starts after the opening parenthesis, hence depth 1. Balanced inner parentheses belong to the
// string: (a(b)c) goes through depths 1, 2, 1, 0 and yields a(b)c. Escaped ones go through the
// backslash branch and never touch the depth.
void readLiteralString(Tokenizer* t, Token* token) {
    StringSink sink;
    startSink(&sink, token, t->arena, StringForm::Literal, tokenizerPosition(t));
    uint32_t depth = 1;
    for (;;) {
        int c = takeByte(t);
        if (c == kEnd) return damaged(token);
        if (c == '(') {
            if (++depth > kMaxNesting) return damaged(token);
        } else if (c == ')') {
            if (--depth == 0) return;
        } else if (c == '\r') {
            // An end of line in a string reads as one line feed, whichever form it takes.
            if (peekByte(t) == '\n') takeByte(t);
            c = '\n';
        } else if (c == '\\') {
            c = takeByte(t);
            switch (c) {
                case kEnd: return damaged(token);
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case '\r':
                    if (peekByte(t) == '\n') takeByte(t);
                    // A backslash before an end of line joins the lines: continue skips put, so
                    // neither byte reaches the string.
                    continue;
                case '\n': continue;
                default:
                    if (c >= '0' && c <= '7') {
                        int value = c - '0';
                        // Takes at most two more octal digits, so \1012 is the byte 65 followed by
                        // the character 2. A shorter run ends at the first byte that is not an
                        // octal digit.
                        for (int i = 0; i < 2 && peekByte(t) >= '0' && peekByte(t) <= '7'; ++i)
                            value = value * 8 + (takeByte(t) - '0');
                        // Three digits can reach 511; only the low eight bits are kept, so \777
                        // gives 255.
                        c = value & 0xFF;
                    }
                    break;  // any other escaped byte stands for itself
            }
        }
        put(&sink, uint8_t(c));
    }
}

// Joins digits in pairs and lets blanks fall anywhere, even inside a pair. The string 901FA gives
// the bytes 90, 1F and A0 in hexadecimal.
void readHexString(Tokenizer* t, Token* token) {
    StringSink sink;
    startSink(&sink, token, t->arena, StringForm::Hex, tokenizerPosition(t));
    // Holds the first digit of a pair; -1 means none is waiting, which 0 could not say because it
    // is a valid digit.
    int high = -1;
    for (;;) {
        const int c = takeByte(t);
        if (c == kEnd) return damaged(token);
        if (c == '>') break;
        if (isPsBlank(uint8_t(c))) continue;
        const int v = hexValue(c);
        if (v < 0) return damaged(token);
        if (high < 0) {
            high = v;
        } else {
            put(&sink, uint8_t(high << 4 | v));
            high = -1;
        }
    }
    // An odd last digit is followed by an implied 0.
    if (high >= 0) put(&sink, uint8_t(high << 4));
}

// Reads five digits in base 85 as four bytes, high byte first. The count of waiting digits carries
// over blanks, so a group may be split across lines.
void readAscii85String(Tokenizer* t, Token* token) {
    StringSink sink;
    startSink(&sink, token, t->arena, StringForm::Ascii85, tokenizerPosition(t));
    uint32_t group[5];
    int count = 0;
    for (;;) {
        const int c = takeByte(t);
        if (c == kEnd) return damaged(token);
        if (isPsBlank(uint8_t(c))) continue;
        if (c == '~') {
            // A single leftover digit cannot make up a byte, so it is damage; no leftover digits
            // is a plain end.
            if (takeByte(t) != '>' || count == 1) return damaged(token);
            if (count > 0) {
                // A short last group is filled with the highest digit, 84, and gives one byte
                // fewer than it has digits. For the digits 5l, values 20 and 75, the padded value
                // is 1090685999, whose top byte is 65, the only one kept.
                for (int i = count; i < 5; ++i) group[i] = 84;
                uint64_t value = 0;
                for (int i = 0; i < 5; ++i) value = value * 85 + group[i];
                if (value > 0xFFFFFFFFu) return damaged(token);
                for (int i = 0; i < count - 1; ++i) put(&sink, uint8_t(value >> (24 - 8 * i)));
            }
            return;
        }
        // The short form for four zero bytes counts only between groups; inside a group z fails
        // the range check below.
        if (c == 'z' && count == 0) {
            for (int i = 0; i < 4; ++i) put(&sink, 0);
            continue;
        }
        if (c < '!' || c > 'u') return damaged(token);
        group[count++] = uint32_t(c - '!');
        if (count == 5) {
            // Five digits can reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum is
            // made in 64 bits and then checked.
            uint64_t value = 0;
            for (int i = 0; i < 5; ++i) value = value * 85 + group[i];
            if (value > 0xFFFFFFFFu) return damaged(token);
            for (int i = 0; i < 4; ++i) put(&sink, uint8_t(value >> (24 - 8 * i)));
            count = 0;
        }
    }
}

// A name's bytes up to a blank or a delimiter; the blank that ends it is consumed.
void readNameText(Tokenizer* t, Token* token) {
    token->nameLength = 0;
    token->nameTooLong = false;
    // Within the bytes at hand, short of the limit, a name is copied without a call per byte.
    if (t->consumedBase + t->span.size <= t->limit) {
        uint32_t i = t->index;
        while (i < t->span.size && token->nameLength < kMaxNameLength) {
            const uint8_t c = t->span.data[i];
            // The ending byte is left for the loop below, which alone decides whether it is
            // consumed.
            if (isPsBlank(c) || isPsDelimiter(c)) break;
            token->name[token->nameLength++] = c;
            ++i;
        }
        t->index = i;
    }
    for (;;) {
        const int c = peekByte(t);
        // A delimiter stays unread because it begins the next token, as in /a/b or x{.
        if (c == kEnd || isPsDelimiter(uint8_t(c))) return;
        takeByte(t);
        if (isPsBlank(uint8_t(c))) {
            // Only one blank is taken, with CR LF as one: what follows may be raw data, where a
            // further blank byte would count.
            if (c == '\r' && peekByte(t) == '\n') takeByte(t);
            return;
        }
        if (token->nameLength < kMaxNameLength) {
            token->name[token->nameLength++] = uint8_t(c);
        } else {
            // The rest of a long name is still consumed, so the next token does not start in its
            // middle.
            token->nameTooLong = true;
        }
    }
}

// Uses the first end-of-line byte. After CR LF the LF remains, and nextToken skips it as a blank.
bool skipComment(Tokenizer* t) {
    for (;;) {
        const int c = takeByte(t);
        if (c == kEnd) return true;
        if (c == '\n' || c == '\r') return true;
    }
}

// Digits of a radix, at most 2^40 in value.
bool parseDigits(const uint8_t* text, uint32_t length, int64_t radix, int64_t* value) {
    // No digits is not a number, so 16# stays a name.
    if (length == 0) return false;
    int64_t v = 0;
    for (uint32_t i = 0; i < length; ++i) {
        int d = hexValue(text[i]);
        if (text[i] >= 'g' && text[i] <= 'z') d = text[i] - 'a' + 10;
        if (text[i] >= 'G' && text[i] <= 'Z') d = text[i] - 'A' + 10;
        if (d < 0 || d >= radix) return false;
        v = v * radix + d;
        // Checking after each digit keeps the next multiplication far from the range of int64_t,
        // as the radix is at most 36.
        if (v > kMaxNumberMagnitude) return false;
    }
    *value = v;
    return true;
}

}  // namespace

// False means the text is a name, not that the file is damaged, and *number is then left as it
// was. Any # settles the form: 16#FF gives 255, while +16#FF is refused since a sign is no digit.
bool parsePsNumber(const uint8_t* text, uint32_t length, PsNumber* number) {
    // Every number begins with a digit, a sign or a point; most names do not.
    if (length == 0 || !(isAsciiDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.')) return false;
    uint32_t i = 0;
    // Radix numbers: base#digits, unsigned.
    for (uint32_t k = 0; k < length; ++k) {
        if (text[k] != '#') continue;
        int64_t radix = 0, value = 0;
        if (!parseDigits(text, k, 10, &radix) || radix < 2 || radix > 36) return false;
        if (!parseDigits(text + k + 1, length - k - 1, radix, &value)) return false;
        *number = {value, 1};
        return true;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t numerator = 0;
    int64_t denominator = 1;
    bool digits = false, point = false;
    int32_t exponent = 0;
    int32_t droppedDigits = 0;  // fraction digits past what the denominator can hold
    for (; i < length; ++i) {
        const uint8_t c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point && denominator >= 1000000000) {
                ++droppedDigits;
                continue;
            }
            // The point is dropped from the numerator and remembered in the denominator: -1.25
            // becomes 125 over 100, with the sign put on at the end. 8.0 stays 80 over 10, so
            // isInteger is false for it while exactInteger gives 8.
            numerator = numerator * 10 + (c - '0');
            if (numerator > kMaxNumberMagnitude * 10) return false;
            if (point) denominator *= 10;
        } else if (c == '.' && !point) {
            point = true;
        } else if ((c == 'e' || c == 'E') && digits) {
            int64_t e = 0;
            bool eNegative = false;
            ++i;
            if (i < length && (text[i] == '+' || text[i] == '-')) eNegative = text[i++] == '-';
            // An e without digits after it makes the text a name; the bound of 40 keeps the
            // scaling loops below short.
            if (!parseDigits(text + i, length - i, 10, &e) || e > 40) return false;
            exponent = int32_t(eNegative ? -e : e);
            i = length;
            break;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    (void)droppedDigits;  // beyond nine decimals a real is read to nine, as close as matters for images
    // A positive exponent first uses up the denominator and only then grows the numerator: 1.5e2
    // goes from 15/10 to 15/1 to 150/1.
    for (; exponent > 0; --exponent) {
        if (denominator > 1) {
            denominator /= 10;
        } else {
            numerator *= 10;
            if (numerator > kMaxNumberMagnitude * 10) return false;
        }
    }
    // A negative exponent grows the denominator up to 10^9 and then cuts digits off the numerator:
    // 25e-1 is 25/10, and 1e-12 ends as 0 over 10^9.
    for (; exponent < 0; ++exponent) {
        if (denominator >= 1000000000) {
            numerator /= 10;  // a value this small reads as close to zero as nine decimals hold
        } else {
            denominator *= 10;
        }
    }
    if (numerator / denominator > kMaxNumberMagnitude) return false;
    *number = {negative ? -numerator : numerator, denominator};
    return true;
}

// Reads nothing yet: the empty span makes the first peek fetch bytes. startOffset must be the
// place of the input's next unread byte, since every position is counted from it.
void startTokenizer(Tokenizer* tokenizer, ByteInput* input, TextArena* arena, uint64_t startOffset, uint64_t limit) {
    tokenizer->limit = limit;
    tokenizer->input = input;
    tokenizer->arena = arena;
    tokenizer->consumedBase = startOffset;
    tokenizer->span = ByteSpan{nullptr, 0};
    tokenizer->index = 0;
}

int peekRawByte(Tokenizer* tokenizer) { return peekByte(tokenizer); }
int takeRawByte(Tokenizer* tokenizer) { return takeByte(tokenizer); }

void syncTokenizer(Tokenizer* tokenizer) {
    consumeInput(tokenizer->input, tokenizer->index);
    tokenizer->consumedBase += tokenizer->index;
    tokenizer->index = 0;
    // The old span no longer matches the input's place, so it is dropped and the next peek fetches
    // a new one. Bytes another reader takes from the input are not added to consumedBase.
    tokenizer->span = ByteSpan{nullptr, 0};
}

// Strings use the token's string fields, names and numbers its name field; fields that do not
// belong to the kind may still hold an earlier token's values. Whether brackets and braces pair up
// is left to the caller.
void nextToken(Tokenizer* t, Token* token) {
    token->nameLength = 0;
    token->nameTooLong = false;
    for (;;) {
        const int c = peekByte(t);
        if (c == kEnd) {
            token->kind = t->input->failure != 0 ? TokenKind::Damaged : TokenKind::End;
            return;
        }
        if (isPsBlank(uint8_t(c))) {
            takeByte(t);
            continue;
        }
        if (c == '%') {
            skipComment(t);
            continue;
        }
        takeByte(t);
        switch (c) {
            case '{': token->kind = TokenKind::ProcBegin; return;
            case '}': token->kind = TokenKind::ProcEnd; return;
            case '[': token->kind = TokenKind::ArrayBegin; return;
            case ']': token->kind = TokenKind::ArrayEnd; return;
            case '(': return readLiteralString(t, token);
            case ')': return damaged(token);
            case '<':
                // The second byte is only peeked at, so in a hex string it is still there as the
                // first digit or the closing >.
                if (peekByte(t) == '<') {
                    takeByte(t);
                    token->kind = TokenKind::DictBegin;
                    return;
                }
                if (peekByte(t) == '~') {
                    takeByte(t);
                    return readAscii85String(t, token);
                }
                return readHexString(t, token);
            case '>':
                if (takeByte(t) != '>') return damaged(token);
                token->kind = TokenKind::DictEnd;
                return;
            case '/':
                token->kind = TokenKind::LiteralName;
                if (peekByte(t) == '/') {
                    takeByte(t);
                    token->kind = TokenKind::ImmediateName;
                }
                readNameText(t, token);
                return;
            default:
                // Stepping back is possible because takeByte has just moved the index past this
                // byte in the same span; no peek may come between. Blanks and delimiters are
                // handled above, so the name has at least one byte and the scan moves on.
                --t->index;  // the byte begins the name
                readNameText(t, token);
                // A cut-off name is not tried as a number, since its first bytes alone could read
                // as a wrong value.
                token->kind = !token->nameTooLong && parsePsNumber(token->name, token->nameLength, &token->number)
                                  ? TokenKind::Number
                                  : TokenKind::ExecName;
                return;
        }
    }
}

namespace {

// Skips a string inside a procedure body, copying its bytes through keep.
template <typename Keep>
bool skipStringInBody(Tokenizer* t, int open, Keep keep) {
    if (open == '(') {
        uint32_t depth = 1;
        for (;;) {
            const int c = takeByte(t);
            if (c == kEnd) return false;
            keep(uint8_t(c));
            if (c == '\\') {
                // The byte after a backslash is kept without a look, so an escaped parenthesis
                // does not change the depth.
                const int escaped = takeByte(t);
                if (escaped == kEnd) return false;
                keep(uint8_t(escaped));
            } else if (c == '(') {
                if (++depth > kMaxNesting) return false;
            } else if (c == ')' && --depth == 0) {
                return true;
            }
        }
    }
    // Only the second < is taken here; the dictionary's contents go on through the caller's loop,
    // where its strings and braces are seen.
    if (peekByte(t) == '<') {  // a dictionary's begin
        keep(uint8_t(takeByte(t)));
        return true;
    }
    // A hex string ends at the first '>'; an ASCII85 string, whose digits include '>', at "~>".
    const bool ascii85 = peekByte(t) == '~';
    int previous = 0;
    for (;;) {
        const int c = takeByte(t);
        if (c == kEnd) return false;
        keep(uint8_t(c));
        if (c == '>' && (!ascii85 || previous == '~')) return true;
        previous = c;
    }
}

}  // namespace

// Finds the closing brace by depth and keeps the text undecoded, so that it can be tokenized
// later: after the first brace, {1 {2} 3} gives 1 {2} 3. True says only that the brace was found;
// *body may be used only when *fits is also true.
bool captureProcedure(Tokenizer* t, const uint8_t** body, uint32_t* length, bool* fits) {
    TextArena* arena = t->arena;
    // A procedure of a procedure already in the arena is kept where it stands.
    const bool inArena = peekByte(t) != kEnd && t->input->file < 0 && t->span.data >= arena->bytes &&
                         t->span.data < arena->bytes + arena->capacity;
    // Taken after the peek above, which may have refilled the span and changed both its data and
    // the index.
    const uint8_t* startPointer = inArena ? t->span.data + t->index : nullptr;
    const uint32_t arenaStart = arena->used;
    bool kept = true;
    uint32_t counted = 0;
    auto keep = [&](uint8_t byte) {
        ++counted;
        // After the first byte that does not fit nothing more is stored, but reading goes on, so
        // the tokenizer still ends up just past the closing brace.
        if (!inArena && kept && !appendByte(arena, byte)) kept = false;
    };
    uint32_t depth = 1;
    for (;;) {
        const int c = takeByte(t);
        if (c == kEnd) break;
        if (c == '}' && --depth == 0) {
            *fits = kept;
            if (!kept) arena->used = arenaStart;
            *body = inArena ? startPointer : arena->bytes + arenaStart;
            *length = inArena ? counted : arena->used - arenaStart;
            return true;
        }
        // Reached by inner closing braces too, which belong to the body; the outermost one has
        // returned above and is not kept.
        keep(uint8_t(c));
        if (c == '{' && ++depth > kMaxNesting) break;
        if (c == '(' || c == '<') {
            // Strings are passed over whole because a brace or percent sign in them is plain text:
            // {(})} must not end at the brace inside the string.
            if (!skipStringInBody(t, c, keep)) break;
        } else if (c == '%') {
            // A comment may hold braces; it ends at the line's end.
            for (;;) {
                const int d = takeByte(t);
                if (d == kEnd) break;
                keep(uint8_t(d));
                if (d == '\n' || d == '\r') break;
            }
        }
    }
    // No end, a broken string or too deep nesting: the partial copy is given back, while the bytes
    // read stay used.
    arena->used = arenaStart;
    *fits = false;
    return false;
}
