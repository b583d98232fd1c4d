#include "psimage/pdf_content.h"

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psimage/evaluator_steps.h"
#include "psimage/operators.h"
#include "psimage/sample_reader.h"

namespace {

// An indirect reference `n g R` among the parsed values: an Unknown of this form, the object in ref.a.
constexpr uint8_t kReferenceForm = 2;
constexpr uint32_t kMaxObjectNesting = 32;
constexpr uint32_t kMaxSavedStates = 64;
// readContent's answer when the page paints an image object first: *wantedObject names it.
constexpr int32_t kImageObject = 5;
// Image objects met before the page's content is read, kept with where their data begin.
constexpr uint32_t kMaxImageObjects = 16;
// A prolog that runs PDF defines its operators near its start (ps2write's within its first 20 KB): a file
// that defined none of them within this much is not one, and is not read twice to its end.
constexpr uint64_t kPdfOperatorsWithin = 2u << 20;

struct Scan {
    Evaluator* e;
    Tokenizer* tokens;
    Token* token;
    bool pending;  // token holds a token read ahead and not yet used
};

void next(Scan* s) {
    if (s->pending) {
        s->pending = false;
        return;
    }
    nextToken(s->tokens, s->token);
}

bool isName(const Token& t, TokenKind kind, const char* text) {
    const uint32_t n = uint32_t(textLength(text));
    return t.kind == kind && t.nameLength == n && bytesEqual(t.name, text, n);
}

bool isKeyword(const Token& t, const char* text) { return isName(t, TokenKind::ExecName, text); }

Value nameValue(Evaluator* e, const Token& t, bool* ok) {
    Value v = {};
    uint32_t id = 0;
    *ok = !t.nameTooLong && internName(&e->names, &e->arena, t.name, t.nameLength, &id);
    v.kind = ValueKind::Name;
    v.executable = t.kind == TokenKind::ExecName;
    v.ref.a = id;
    return v;
}

bool storeRun(Evaluator* e, uint32_t firstOnStack, ValueKind kind, Value* out) {
    const uint32_t count = e->depth - firstOnStack;
    if ((kind == ValueKind::Dictionary && count % 2 != 0) || count > kValuePoolSize - e->poolUsed) return false;
    *out = Value{};
    out->kind = kind;
    out->ref = {e->poolUsed, kind == ValueKind::Dictionary ? count / 2 : count, 0};
    for (uint32_t i = 0; i < count; ++i) e->pool[e->poolUsed + i] = e->stack[firstOnStack + i];
    e->poolUsed += count;
    e->depth = firstOnStack;
    return true;
}

// One PDF object from the current token: numbers (with `n g R` folded into a reference), names,
// strings, booleans, null, arrays and dictionaries. False for anything else or a damaged one.
bool parseObject(Scan* s, Value* out, uint32_t nesting) {
    Evaluator* e = s->e;
    const Token& t = *s->token;
    if (nesting > kMaxObjectNesting) return false;
    bool ok = true;
    switch (t.kind) {
        case TokenKind::Number: {
            *out = numberValue(t.number.numerator, t.number.denominator);
            int64_t object = 0;
            if (!exactInteger(t.number, &object) || object < 0 || object > INT32_MAX) return true;
            // Perhaps `n g R`: two integers and R.
            next(s);
            if (t.kind != TokenKind::Number) {
                s->pending = true;
                return true;
            }
            const PsNumber generation = t.number;
            next(s);
            if (isKeyword(t, "R")) {
                *out = unknownValue();
                out->form = kReferenceForm;
                out->ref.a = uint32_t(object);
                return true;
            }
            // Two numbers in a row, the second not a reference's: both belong to an array. Arrays with
            // such runs are taken one value at a time by the caller, so keep the second for it.
            if (e->depth + 1 >= kOperandStackDepth) return false;
            push(e, *out);
            *out = numberValue(generation.numerator, generation.denominator);
            s->pending = true;
            return true;
        }
        case TokenKind::LiteralName: *out = nameValue(e, t, &ok); return ok;
        case TokenKind::ExecName:
            if (isKeyword(t, "true") || isKeyword(t, "false")) {
                *out = Value{};
                out->kind = ValueKind::Boolean;
                out->boolean = isKeyword(t, "true");
                return true;
            }
            if (isKeyword(t, "null")) {
                *out = Value{};
                out->kind = ValueKind::Null;
                return true;
            }
            return false;
        case TokenKind::String:
            if (!t.stringHeld) return false;
            *out = Value{};
            out->kind = ValueKind::String;
            out->place = StringPlace::Held;
            out->ref = {t.stringArenaOffset, uint32_t(t.stringLength), 0};
            return true;
        case TokenKind::ArrayBegin:
        case TokenKind::DictBegin: {
            const bool array = t.kind == TokenKind::ArrayBegin;
            const uint32_t first = e->depth;
            for (;;) {
                next(s);
                if (t.kind == (array ? TokenKind::ArrayEnd : TokenKind::DictEnd)) break;
                Value member;
                if (t.kind == TokenKind::End || !parseObject(s, &member, nesting + 1) ||
                    e->depth + 1 >= kOperandStackDepth) {
                    e->depth = first;
                    return false;
                }
                push(e, member);
            }
            return storeRun(e, first, array ? ValueKind::Array : ValueKind::Dictionary, out);
        }
        default: return false;
    }
}

// A dictionary's value under a name the file gave (by its id).
const Value* entryNamed(const Evaluator* e, const Value& dictionary, uint32_t nameId) {
    for (uint32_t i = 0; i < dictionary.ref.b; ++i) {
        const Value& key = *poolAt(e, dictionary.ref.a + 2 * i);
        if (key.kind == ValueKind::Name && key.ref.a == nameId) return poolAt(e, dictionary.ref.a + 2 * i + 1);
    }
    return nullptr;
}

bool isReference(const Value* v) { return v != nullptr && v->kind == ValueKind::Unknown && v->form == kReferenceForm; }

bool integerOf(const Value* v, int64_t* out) {
    return v != nullptr && v->kind == ValueKind::Number && exactInteger(v->number, out);
}

// The filters a stream or an inline image names, as links from the first applied on.
bool filtersOf(Evaluator* e, const Value* filter, const Value* parameters, ChainLink* links, int32_t* count) {
    *count = 0;
    if (filter == nullptr) return true;
    const bool many = filter->kind == ValueKind::Array;
    const uint32_t n = many ? filter->ref.b : 1;
    if (n > uint32_t(kMaxChainFilters)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const Value& name = many ? *poolAt(e, filter->ref.a + i) : *filter;
        const Value* p = parameters;
        if (p != nullptr && p->kind == ValueKind::Array) p = i < p->ref.b ? poolAt(e, p->ref.a + i) : nullptr;
        if (p != nullptr && p->kind != ValueKind::Dictionary) p = nullptr;
        if (!chainLinkFor(e, name, p, &links[i])) return false;
    }
    *count = int32_t(n);
    return true;
}

// The inline image's dictionary under the full names planImageCall knows, its colour space set.
const char* const kInlineKeys[][2] = {
    {"W", "Width"},       {"H", "Height"}, {"BPC", "BitsPerComponent"}, {"D", "Decode"},      {"IM", "ImageMask"},
    {"CS", "ColorSpace"}, {"F", "Filter"}, {"DP", "DecodeParms"},       {"I", "Interpolate"},
};

const Value* inlineKey(Evaluator* e, const Value& dictionary, uint32_t which) {
    const Value* v = dictionaryGet(e, dictionary, kInlineKeys[which][0]);
    return v != nullptr ? v : dictionaryGet(e, dictionary, kInlineKeys[which][1]);
}

Value nameOf(Evaluator* e, const char* text) {
    Value v = {};
    uint32_t id = 0;
    internName(&e->names, &e->arena, reinterpret_cast<const uint8_t*>(text), uint32_t(textLength(text)), &id);
    v.kind = ValueKind::Name;
    v.ref.a = id;
    return v;
}

// Where the content is: on the file (offset of its first byte) or in the arena.
struct ContentPlace {
    bool held;
    uint32_t heldOffset;
    uint32_t heldLength;
};

// The image's data source: the content's file, or the held content from the tokenizer's place on.
Value dataSourceFor(Evaluator* e, const ContentPlace& place, Tokenizer* contentTokens, const ChainLink* links,
                    int32_t count, bool* ok) {
    Value source = {};
    if (place.held) {
        const uint32_t used = uint32_t(tokenizerPosition(contentTokens));
        source.kind = ValueKind::String;
        source.place = StringPlace::Held;
        source.ref = {place.heldOffset + used, place.heldLength - used, 0};
    } else {
        source.kind = ValueKind::File;
    }
    *ok = true;
    for (int32_t i = 0; i < count; ++i) {
        if (e->filterCount >= kMaxFilterRecords) {
            *ok = false;
            return source;
        }
        e->filters[e->filterCount] = FilterRecord{source, links[i], false};
        source = Value{};
        source.kind = ValueKind::File;
        source.ref.a = ++e->filterCount;
    }
    return source;
}

int32_t planImageOfKeys(Scan* s, const Value& keys, const ContentPlace& place, bool* mask);

// BI has been read: the keys up to ID, then the plan of the image whose data follow.
int32_t planInlineImage(Scan* s, const ContentPlace& place, bool* mask) {
    Evaluator* e = s->e;
    const uint32_t first = e->depth;
    for (;;) {
        next(s);
        if (isKeyword(*s->token, "ID")) break;
        Value v;
        if (s->token->kind == TokenKind::End || !parseObject(s, &v, 0) || e->depth + 1 >= kOperandStackDepth) {
            e->depth = first;
            return ResultBadFormat;
        }
        push(e, v);
    }
    Value keys;
    if (!storeRun(e, first, ValueKind::Dictionary, &keys)) return ResultBadFormat;
    return planImageOfKeys(s, keys, place, mask);
}

// The image an inline image's or an image object's keys describe (full or abbreviated names), its data
// where the tokenizer stands.
int32_t planImageOfKeys(Scan* s, const Value& keys, const ContentPlace& place, bool* mask) {
    Evaluator* e = s->e;
    bool imageMask = false;
    const Value* im = inlineKey(e, keys, 4);
    if (im != nullptr && (im->kind != ValueKind::Boolean)) return ResultBadFormat;
    if (im != nullptr) imageMask = im->boolean;
    *mask = imageMask;
    ChainLink links[kMaxChainFilters];
    int32_t count = 0;
    if (!filtersOf(e, inlineKey(e, keys, 6), inlineKey(e, keys, 7), links, &count)) return ResultBadFormat;
    const Value* space = inlineKey(e, keys, 5);
    if (!imageMask) {
        if (space == nullptr) return ResultBadFormat;
        // A colour space named in the page's resources is not followed.
        e->colourSpace = *space;
    }
    bool ok = false;
    const Value source = dataSourceFor(e, place, s->tokens, links, count, &ok);
    if (!ok) return ResultBadFormat;
    // The dictionary planImageCall reads, in full names; the matrix is PDF's unit square, top row first.
    const uint32_t firstOut = e->depth;
    const char* copied[] = {"Width", "Height", "BitsPerComponent", "Decode"};
    push(e, nameOf(e, "ImageType"));
    push(e, numberValue(1, 1));
    for (uint32_t i = 0; i < 4; ++i) {
        const Value* v = inlineKey(e, keys, i);
        if (v == nullptr && i == 2 && imageMask) {
            push(e, nameOf(e, copied[i]));
            push(e, numberValue(1, 1));
            continue;
        }
        if (v == nullptr) continue;
        push(e, nameOf(e, copied[i]));
        push(e, *v);
    }
    push(e, nameOf(e, "DataSource"));
    push(e, source);
    Value dictionary;
    if (!storeRun(e, firstOut, ValueKind::Dictionary, &dictionary)) return ResultBadFormat;
    push(e, dictionary);
    return planImageCall(e, imageMask ? OpImageMask : OpImage);
}

// Where an input stands in the stream it reads: for the file, the system's place less what is buffered.
uint64_t inputPosition(ByteInput* input, const uint8_t* memoryBase) {
    if (input->file < 0) return uint64_t(input->bytes + input->start - memoryBase);
    const int32_t at = KernelSeek(input->file, 0, 1);
    return at < 0 ? 0 : uint64_t(at) - (input->end - input->start);
}

// A mask's data read and dropped, so that the content goes on after it. ResultSuccess with the content's
// tokenizer started again after the data.
int32_t skipImageData(Evaluator* e, const ContentPlace& place, ByteInput* contentInput, Tokenizer* contentTokens,
                      uint64_t limit) {
    const ImagePlan& plan = *e->plan;
    syncTokenizer(contentTokens);
    SampleReader reader;
    const uint64_t rowBytes = (uint64_t(plan.width) * uint64_t(plan.bitsPerComponent) + 7) / 8;
    if (rowBytes > kMaxBufferSize) return ResultBadFormat;
    uint8_t* row = static_cast<uint8_t*>(KernelAlloc(uint32_t(rowBytes) + 1));
    if (row == nullptr) return ResultNoMemory;
    int32_t r = openSampleReader(&reader, &plan, contentInput, nullptr, e->arena.bytes, UINT64_MAX);
    for (int32_t y = 0; r == ResultSuccess && y < plan.height; ++y) r = readSampleRow(&reader, row);
    uint64_t after = 0;
    if (r == ResultSuccess) {
        // Held content: the mask's string began where the tokenizer stood; its reader used what it took.
        after = place.held ? uint64_t(plan.sources[0].heldOffset - place.heldOffset) + reader.sources[0].ownInput.start
                           : inputPosition(contentInput, nullptr);
    }
    closeSampleReader(&reader);
    KernelFree(row);
    if (r != ResultSuccess) return r == ResultNoMemory ? r : ResultBadFormat;
    if (place.held) {
        startMemoryInput(contentInput, e->arena.bytes + place.heldOffset, place.heldLength);
        consumeInput(contentInput, uint32_t(after));
        startTokenizer(contentTokens, contentInput, &e->arena, after);
    } else {
        startTokenizer(contentTokens, contentInput, &e->arena, after, limit);
    }
    return ResultSuccess;
}

// `a b c d e f cm`: the transformation followed as concat follows it.
void followCm(Evaluator* e) {
    if (e->depth < 6 || e->poolUsed + 6 > kValuePoolSize) {
        e->axes.known = false;
        e->depth = e->depth < 6 ? 0 : e->depth - 6;
        return;
    }
    Value matrix = {};
    matrix.kind = ValueKind::Array;
    matrix.ref = {e->poolUsed, 6, 0};
    for (uint32_t i = 0; i < 6; ++i) e->pool[e->poolUsed + i] = e->stack[e->depth - 6 + i];
    e->poolUsed += 6;
    e->depth -= 6;
    push(e, matrix);
    opConcat(e);
}

// The content's operators up to its first image that is not a mask.
int32_t readContent(Scan* s, const ContentPlace& place, ByteInput* contentInput, uint64_t limit, const Value* xobjects,
                    int64_t* wantedObject) {
    Evaluator* e = s->e;
    PageAxes saved[kMaxSavedStates];
    uint32_t savedCount = 0;
    // What an operator's operands made is dropped once it ran: a long page keeps nothing of its text.
    const uint32_t poolMark = e->poolUsed;
    const uint32_t arenaMark = e->arena.used;
    const uint32_t filterMark = e->filterCount;
    for (;;) {
        next(s);
        const Token& t = *s->token;
        if (t.kind == TokenKind::End) return ResultBadFormat;  // no image on the page
        if (t.kind == TokenKind::Damaged) return ResultBadFormat;
        if (t.kind != TokenKind::ExecName) {
            Value v;
            if (!parseObject(s, &v, 0)) return ResultBadFormat;
            if (e->depth + 1 >= kOperandStackDepth) e->depth = 0;
            push(e, v);
            continue;
        }
        if (isKeyword(t, "q")) {
            if (savedCount < kMaxSavedStates) saved[savedCount] = e->axes;
            ++savedCount;
        } else if (isKeyword(t, "Q")) {
            if (savedCount == 0 || savedCount > kMaxSavedStates) {
                e->axes.known = false;
            } else {
                e->axes = saved[savedCount - 1];
            }
            if (savedCount > 0) --savedCount;
        } else if (isKeyword(t, "cm")) {
            followCm(e);
        } else if (isKeyword(t, "Do")) {
            // An object painted before any inline image: the image object it names is the page's first
            // image, read where the file holds it; anything else is refused, never passed over.
            const Value* name = e->depth > 0 ? &e->stack[e->depth - 1] : nullptr;
            const Value* object = name != nullptr && name->kind == ValueKind::Name && xobjects != nullptr
                                      ? entryNamed(e, *xobjects, name->ref.a)
                                      : nullptr;
            if (!isReference(object)) return ResultBadFormat;
            *wantedObject = object->ref.a;
            e->plan->rowsBottomFirst = e->axes.known && e->axes.m[2] == 0 && e->axes.m[3] < 0;
            return kImageObject;
        } else if (isKeyword(t, "BI")) {
            bool mask = false;
            const PageAxes axes = e->axes;
            const int32_t r = planInlineImage(s, place, &mask);
            if (r != ResultSuccess) return r;
            if (!mask) {
                // PDF's unit square, row 0 at the top: as the image matrix [w 0 0 -h 0 h].
                e->plan->rowsBottomFirst = axes.known && axes.m[2] == 0 && axes.m[3] < 0;
                return ResultSuccess;
            }
            const int32_t skipped = skipImageData(e, place, contentInput, s->tokens, limit);
            if (skipped != ResultSuccess) return skipped;
            next(s);
            // The mask's data must end right before its EI, or where the next image begins is unknown.
            if (!isKeyword(*s->token, "EI")) return ResultBadFormat;
        }
        e->depth = 0;
        e->poolUsed = poolMark;
        e->arena.used = arenaMark;
        e->filterCount = filterMark;
    }
}

struct StreamAt {
    uint64_t offset;  // first byte of the stream's data in the file
    int64_t length;
};

// A stream's data skipped: its Length bytes, then endstream.
bool skipStream(Scan* s, int64_t length) {
    for (int64_t i = 0; i < length; ++i) {
        if (takeRawByte(s->tokens) < 0) return false;
    }
    next(s);
    return isKeyword(*s->token, "endstream");
}

// Decodes the content stream into the arena: read once to count its bytes, then again into place.
int32_t holdContent(Evaluator* e, int32_t file, ByteInput* input, const StreamAt& stream, const ChainLink* links,
                    int32_t count, ContentPlace* place) {
    uint8_t scratch[512];
    uint64_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (stream.offset > uint64_t(INT32_MAX) ||
            KernelSeek(file, int32_t(stream.offset), 0) != int32_t(stream.offset))
            return ResultBadFormat;
        input->start = input->end = 0;
        input->ended = false;
        input->failure = 0;
        DecodeChain* chain = nullptr;
        int32_t r = openDecodeChain(input, links, count, &chain);
        if (r != ResultSuccess) return r == ResultNoMemory ? r : ResultBadFormat;
        uint64_t made = 0;
        for (;;) {
            uint32_t delivered = 0;
            uint8_t* to = pass == 0 ? scratch : e->arena.bytes + place->heldOffset + made;
            uint32_t want = sizeof scratch;
            if (pass == 1 && total - made < want) want = uint32_t(total - made);
            if (want == 0) break;
            r = readDecoded(chain, to, want, &delivered);
            made += delivered;
            if (r != ResultSuccess || delivered < want) break;
            if (pass == 0 && made > e->arena.capacity - e->arena.used) {
                r = ResultBadFormat;
                break;
            }
        }
        closeDecodeChain(chain);
        if (r == ResultNoMemory) return r;
        if (pass == 0) {
            // The data end where the filters end; a stream larger than what is left of the arena is not held.
            if (made > e->arena.capacity - e->arena.used) return ResultBadFormat;
            total = made;
            place->held = true;
            place->heldOffset = e->arena.used;
            place->heldLength = uint32_t(total);
        } else if (made != total) {
            return ResultBadFormat;
        }
    }
    e->arena.used += place->heldLength;
    return ResultSuccess;
}

const char* const kPdfOperators[] = {"obj", "endobj", "stream", "endstream", "BI", "ID", "EI"};
constexpr uint32_t kAllPdfOperators = (1u << (sizeof kPdfOperators / sizeof kPdfOperators[0])) - 1;

// Which of PDF's operators a literal name is, as a bit; 0 for none.
uint32_t pdfOperatorBit(const Token& t) {
    for (uint32_t i = 0; i < sizeof kPdfOperators / sizeof kPdfOperators[0]; ++i) {
        if (isName(t, TokenKind::LiteralName, kPdfOperators[i])) return 1u << i;
    }
    return 0;
}

struct ImageObject {
    int64_t object;
    uint64_t offset;  // its data's first byte in the file
    Value keys;
};

// The file's input and the scan's tokenizer started again at offset.
bool scanFrom(Evaluator* e, int32_t file, ByteInput* input, Tokenizer* tokens, uint64_t offset, uint64_t limit) {
    if (offset > uint64_t(INT32_MAX) || KernelSeek(file, int32_t(offset), 0) != int32_t(offset)) return false;
    input->start = input->end = 0;
    input->ended = false;
    input->failure = 0;
    startTokenizer(tokens, input, &e->arena, offset, limit);
    return true;
}

// The image object the page painted first, its data on the file where the tokenizer stands.
int32_t planImageObject(Scan* s, const Value& keys) {
    const Value* subtype = dictionaryGet(s->e, keys, "Subtype");
    if (subtype == nullptr || !nameIs(s->e, *subtype, "Image")) return ResultBadFormat;
    bool mask = false;
    const ContentPlace onFile = {};
    const bool bottomFirst = s->e->plan->rowsBottomFirst;
    const int32_t r = planImageOfKeys(s, keys, onFile, &mask);
    s->e->plan->rowsBottomFirst = bottomFirst;
    // A mask painted first would have to be passed over in the content, which is left behind by now.
    return r == ResultSuccess && mask ? ResultBadFormat : r;
}

}  // namespace

int32_t findPdfContentImage(Evaluator* e, int32_t file, ByteInput* input, Tokenizer* tokens, uint64_t start,
                            uint64_t limit, ImagePlan* plan) {
    if (!scanFrom(e, file, input, tokens, start, limit)) return ResultBadFormat;
    // From here nothing is evaluated: the scan reads the objects as PDF, and the prolog's definitions
    // stand for PDF's operators.
    e->depth = 0;
    e->fileTainted = false;
    e->definitionsUncertain = false;
    e->definitionsLost = false;
    e->axes = uprightAxes();
    e->plan = plan;
    *plan = ImagePlan{};
    Token* token = static_cast<Token*>(KernelAlloc(sizeof(Token)));
    ImageObject* images = static_cast<ImageObject*>(KernelAlloc(kMaxImageObjects * sizeof(ImageObject)));
    if (token == nullptr || images == nullptr) {
        if (token != nullptr) KernelFree(token);
        if (images != nullptr) KernelFree(images);
        return ResultNoMemory;
    }
    uint32_t imageCount = 0;
    Scan s = {e, tokens, token, false};
    int64_t numbers[2] = {-1, -1};
    int64_t object = -1;
    int64_t contents = -1;
    int64_t wanted = -1;  // the image object the content painted first, when it comes later in the file
    Value xobjects = {};  // the page's /Resources /XObject, when it gives one
    bool haveXObjects = false;
    // The prolog must define PDF's operators as procedures (`/BI {...} def`) before the page's content
    // is taken as PDF that it runs.
    uint32_t defined = 0;
    uint32_t literalBit = 0;
    int32_t result = ResultBadFormat;
    for (;;) {
        // What the scan passes over keeps nothing in the arena: the prolog's strings and procedures.
        const uint32_t arenaMark = e->arena.used;
        next(&s);
        const Token& t = *token;
        if (t.kind == TokenKind::End || t.kind == TokenKind::Damaged) break;
        if (defined == 0 && tokenizerPosition(tokens) - start > kPdfOperatorsWithin) break;
        if (t.kind == TokenKind::String) e->arena.used = arenaMark;
        const uint32_t bit = literalBit;
        literalBit = t.kind == TokenKind::LiteralName ? pdfOperatorBit(t) : 0;
        if (t.kind == TokenKind::Number) {
            int64_t n = -1;
            numbers[0] = numbers[1];
            numbers[1] = exactInteger(t.number, &n) ? n : -1;
            continue;
        }
        if (isKeyword(t, "obj")) {
            object = numbers[0];
            numbers[0] = numbers[1] = -1;
            next(&s);
            if (t.kind != TokenKind::DictBegin) {
                s.pending = true;
                continue;
            }
            const uint32_t poolMark = e->poolUsed;
            Value dictionary;
            if (!parseObject(&s, &dictionary, 0)) break;
            const Value* type = dictionaryGet(e, dictionary, "Type");
            if (contents < 0 && type != nullptr && nameIs(e, *type, "Page")) {
                const Value* c = dictionaryGet(e, dictionary, "Contents");
                if (c != nullptr && c->kind == ValueKind::Array && c->ref.b == 1) c = poolAt(e, c->ref.a);
                // Contents in several streams, or not given by reference: not followed.
                if (!isReference(c)) break;
                contents = c->ref.a;
                const Value* resources = dictionaryGet(e, dictionary, "Resources");
                const Value* x = resources != nullptr && resources->kind == ValueKind::Dictionary
                                     ? dictionaryGet(e, *resources, "XObject")
                                     : nullptr;
                haveXObjects = x != nullptr && x->kind == ValueKind::Dictionary;
                if (haveXObjects) xobjects = *x;
                continue;
            }
            next(&s);
            if (!isKeyword(t, "stream")) {
                s.pending = true;
                e->poolUsed = poolMark;
                continue;
            }
            int64_t length = -1;
            if (!integerOf(dictionaryGet(e, dictionary, "Length"), &length) || length < 0) break;
            if (wanted >= 0 && object == wanted) {
                result = planImageObject(&s, dictionary);
                if (result == ResultSuccess) {
                    plan->dataOffset = tokenizerPosition(tokens);
                    syncTokenizer(tokens);
                }
                break;
            }
            if (object != contents || contents < 0 || defined != kAllPdfOperators) {
                const Value* subtype = dictionaryGet(e, dictionary, "Subtype");
                if (subtype != nullptr && nameIs(e, *subtype, "Image") && imageCount < kMaxImageObjects) {
                    images[imageCount++] = ImageObject{object, tokenizerPosition(tokens), dictionary};
                } else {
                    e->poolUsed = poolMark;
                }
                if (!skipStream(&s, length)) break;
                continue;
            }
            ChainLink links[kMaxChainFilters];
            int32_t count = 0;
            if (!filtersOf(e, dictionaryGet(e, dictionary, "Filter"), dictionaryGet(e, dictionary, "DecodeParms"),
                           links, &count))
                break;
            ContentPlace place = {};
            const StreamAt stream = {tokenizerPosition(tokens), length};
            const uint64_t end = stream.offset + uint64_t(length);
            const Value* painted = haveXObjects ? &xobjects : nullptr;
            if (count == 0) {
                tokens->limit = end < limit ? end : limit;
                result = readContent(&s, place, input, tokens->limit, painted, &wanted);
                if (result == ResultSuccess) {
                    plan->dataOffset = tokenizerPosition(tokens);
                    syncTokenizer(tokens);
                }
            } else {
                syncTokenizer(tokens);
                result = holdContent(e, file, input, stream, links, count, &place);
                if (result != ResultSuccess) break;
                ByteInput contentInput;
                startMemoryInput(&contentInput, e->arena.bytes + place.heldOffset, place.heldLength);
                Tokenizer contentTokens;
                startTokenizer(&contentTokens, &contentInput, &e->arena, 0);
                s.tokens = &contentTokens;
                s.pending = false;
                result = readContent(&s, place, &contentInput, UINT64_MAX, painted, &wanted);
                s.tokens = tokens;
            }
            if (result != kImageObject) break;
            // The page painted an image object first: met before the content, or still to come.
            result = ResultBadFormat;
            s.pending = false;
            const ImageObject* seen = nullptr;
            for (uint32_t i = 0; i < imageCount; ++i) {
                if (images[i].object == wanted) seen = &images[i];
            }
            if (seen != nullptr) {
                if (!scanFrom(e, file, input, tokens, seen->offset, limit)) break;
                result = planImageObject(&s, seen->keys);
                if (result == ResultSuccess) {
                    plan->dataOffset = seen->offset;
                    syncTokenizer(tokens);
                }
                break;
            }
            if (!scanFrom(e, file, input, tokens, end, limit)) break;
            continue;
        }
        numbers[0] = numbers[1] = -1;
        if (t.kind == TokenKind::ProcBegin) {
            defined |= bit;
            // The prolog's procedures: passed over whole.
            const uint8_t* body = nullptr;
            uint32_t length = 0;
            bool fits = false;
            if (!captureProcedure(tokens, &body, &length, &fits)) break;
            e->arena.used = arenaMark;
        }
    }
    KernelFree(images);
    KernelFree(token);
    if (result != ResultSuccess) *plan = ImagePlan{};
    if (defined != kAllPdfOperators) return kNotPdfContent;
    return result == ResultNoMemory ? result : result == ResultSuccess ? ResultSuccess : ResultBadFormat;
}
