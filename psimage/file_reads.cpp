/*
 * Reads that a prolog makes of the file's own bytes, run on the evaluator's operand stack with
 * their results kept as strings in its arena. Bytes are written past the arena's used mark and
 * belong to it only once a read moves the mark at its end. A file or buffer that cannot be
 * followed gives two unknown values and taints the file, after which image planning refuses the
 * current file as a source. Scanning a token works on a held string alone, so it can take apart a
 * line that an earlier read left.
 */
#include "psimage/file_reads.h"

#include "filter/result_codes.h"
#include "psimage/evaluator_steps.h"
#include "psimage/operators.h"

namespace {

// Gives -1 for a byte that is no hex digit, which the reading loop skips.
int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Refers to arena bytes by offset and length without copying them, so two values may share bytes,
// as opToken does for the rest of its string.
Value heldString(uint32_t offset, uint32_t length) {
    Value v = {};
    v.kind = ValueKind::String;
    v.place = StringPlace::Held;
    v.form = uint8_t(StringForm::Literal);
    v.ref = {offset, length, 0};
    return v;
}

Value booleanOf(bool b) {
    Value v = {};
    v.kind = ValueKind::Boolean;
    v.boolean = b;
    return v;
}

// The file itself and a string of known length to read into, with room in the arena for it: only then
// is the read known. Otherwise the file's place is unknown from here on.
bool readIsKnown(Evaluator* e, const Value& file, const Value& buffer) {
    // Room for the whole buffer is checked here once, so the reading loops store bytes without a
    // check of their own. A file.ref.a of 0 is the file itself; other numbers are filters over
    // something.
    const bool known = !e->dataMode && e->fileTokens != nullptr && !e->fileTainted && file.kind == ValueKind::File &&
                       file.ref.a == 0 && buffer.kind == ValueKind::String && buffer.place == StringPlace::Buffer &&
                       !buffer.executable && buffer.ref.b <= kMaxHeldString &&
                       buffer.ref.b <= e->arena.capacity - e->arena.used;
    if (!known && file.kind == ValueKind::File) e->fileTainted = true;
    return known;
}

// The string a read filled whole is that string wherever the file keeps it: its definitions and the
// stack now hold the bytes read (PostScript's strings are shared, not copied).
void fillBuffer(Evaluator* e, const Value& buffer, const Value& filled) {
    // Copies of one buffer are recognised by an equal ref.a; with 0 there is nothing to match by.
    if (buffer.ref.a == 0) return;
    auto refill = [&](Value* v) {
        if (v->kind == ValueKind::String && v->place == StringPlace::Buffer && v->ref.a == buffer.ref.a) *v = filled;
    };
    for (uint32_t i = 0; i < e->names.count; ++i) {
        if (e->names.entries[i].defined) refill(&e->names.entries[i].definition);
    }
    for (uint32_t i = 0; i < e->depth; ++i) refill(&e->stack[i]);
}

void pushUnknownRead(Evaluator* e) {
    push(e, unknownValue());
    push(e, unknownValue());
}

}  // namespace

int32_t opReadLine(Evaluator* e) {
    const Value buffer = pop(e);
    const Value file = pop(e);
    if (!readIsKnown(e, file, buffer)) {
        pushUnknownRead(e);
        return kGoOn;
    }
    Tokenizer* t = e->fileTokens;
    const uint32_t start = e->arena.used;
    uint32_t length = 0;
    bool lineEnded = false;
    for (;;) {
        const int c = takeRawByte(t);
        if (c < 0) break;
        // Tested before the length, so a line exactly as long as the buffer still fits.
        if (c == '\n' || c == '\r') {
            // CR LF is one line end: an LF left behind would be read as an empty line by the next
            // call.
            if (c == '\r' && peekRawByte(t) == '\n') takeRawByte(t);
            lineEnded = true;
            break;
        }
        // A line longer than the string is an error that stops the interpreter: nothing is drawn.
        if (length == buffer.ref.b) return ResultBadFormat;
        e->arena.bytes[start + length++] = uint8_t(c);
    }
    e->arena.used += length;
    push(e, heldString(start, length));
    push(e, booleanOf(lineEnded || length > 0));
    return kGoOn;
}

int32_t readFileStringNow(Evaluator* e, uint8_t op) {
    const Value buffer = pop(e);
    const Value file = pop(e);
    if (!readIsKnown(e, file, buffer)) {
        pushUnknownRead(e);
        return kGoOn;
    }
    Tokenizer* t = e->fileTokens;
    const uint32_t start = e->arena.used;
    uint32_t length = 0;
    int high = -1;
    // The length is tested before a byte is taken, so the file stands right after the byte that
    // filled the buffer, and an empty buffer reads nothing.
    while (length < buffer.ref.b) {
        const int c = takeRawByte(t);
        if (c < 0) break;
        if (op == OpReadString) {
            e->arena.bytes[start + length++] = uint8_t(c);
            continue;
        }
        const int v = hexDigit(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            // The first digit is the high half: `4A` gives 4 << 4 | 10, which is 74.
            e->arena.bytes[start + length++] = uint8_t(high << 4 | v);
            high = -1;
        }
    }
    e->arena.used += length;
    // After a short read the buffer's contents are only partly known, so its other copies stay as
    // they are.
    if (length == buffer.ref.b) fillBuffer(e, buffer, heldString(start, length));
    push(e, heldString(start, length));
    push(e, booleanOf(length == buffer.ref.b));
    return kGoOn;
}

int32_t opToken(Evaluator* e) {
    const Value source = pop(e);
    if (source.kind != ValueKind::String || source.place != StringPlace::Held || isPoisoned(e, source)) {
        if (source.kind == ValueKind::File) e->fileTainted = true;
        // `token` leaves three values or one: what follows is not known.
        push(e, unknownExtentValue());
        return kGoOn;
    }
    ByteInput input;
    startMemoryInput(&input, e->arena.bytes + source.ref.a, source.ref.b);
    Tokenizer t;
    startTokenizer(&t, &input, &e->arena, 0);
    Token token;
    nextToken(&t, &token);
    const uint32_t used = uint32_t(tokenizerPosition(&t));
    releaseInput(&input);
    if (token.kind == TokenKind::Damaged) return ResultBadFormat;
    if (token.kind == TokenKind::End) {
        push(e, booleanOf(false));
        return kGoOn;
    }
    // Other kinds of token, and names that are too long or find no room in the table, stay
    // unknown, yet the count of three results still holds.
    Value any = unknownValue();
    if (token.kind == TokenKind::Number) {
        any = numberValue(token.number.numerator, token.number.denominator);
    } else if ((token.kind == TokenKind::ExecName || token.kind == TokenKind::LiteralName) && !token.nameTooLong) {
        uint32_t id = 0;
        if (internName(&e->names, &e->arena, token.name, token.nameLength, &id)) {
            any.kind = ValueKind::Name;
            any.executable = token.kind == TokenKind::ExecName;
            any.ref.a = id;
        }
    }
    // With 3 of 10 bytes used, the rest starts 3 bytes further on and is 7 long.
    push(e, heldString(source.ref.a + used, source.ref.b - used));
    push(e, any);
    push(e, booleanOf(true));
    return kGoOn;
}
