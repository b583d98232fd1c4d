/*
 * Recognises a data procedure by comparing tokens, without running it, and turns it into a plan
 * whose one source is a hex packet filter on the current file. planPacketProcedure follows `{ P }`
 * to P's body and tries the two templates in turn; the Match filled on the way tells which of the
 * file's names plays which part. planPackets then looks up what those names hold at that moment
 * and checks it before it writes the plan. One TokenPair is scratch for all of this, so a token
 * lasts only until the next is read into its place.
 */
#include "psimage/display_image_packets.h"

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psimage/evaluator_steps.h"

namespace {

// The two procedures as the convention writes them, token for token. A name beginning with '$' stands
// for whatever name the file uses there, the same one wherever it comes back; every other name must be
// the operator itself, not redefined by the file.
const char kDirectClassPacket[] =
    "currentfile $packet readhexstring pop pop "
    "$compression 0 eq { /$count 3 def } "
    "{ currentfile $byte readhexstring pop 0 get /$count exch 1 add 3 mul def } ifelse "
    "0 3 $count 1 sub { $pixels exch $packet putinterval } for "
    "$pixels 0 $count getinterval";

// Index 2 makes the offset 6, so the packet is bytes 6 to 8 of the colour map. A run byte of 4
// makes the count (4 + 1) * 3 = 15 bytes, five pixels.
const char kPseudoClassPacket[] =
    "currentfile $byte readhexstring pop 0 get /$offset exch 3 mul def "
    "/$packet $colormap $offset 3 getinterval def "
    "$compression 0 eq { /$count 3 def } "
    "{ currentfile $byte readhexstring pop 0 get /$count exch 1 add 3 mul def } ifelse "
    "0 3 $count 1 sub { $pixels exch $packet putinterval } for "
    "$pixels 0 $count getinterval";

// The second template needs the most, seven.
constexpr uint32_t kMaxBindings = 8;
// The '$' counts too: the longest, $compression, takes 12.
constexpr uint32_t kMaxPlaceholder = 16;

// A placeholder of the template and the file's name it stands for.
struct Binding {
    uint8_t placeholder[kMaxPlaceholder];
    uint32_t placeholderLength;
    uint32_t nameId;
};

struct Match {
    Binding bindings[kMaxBindings];
    uint32_t count;
};

struct TokenPair {
    Token fromTemplate;
    Token fromFile;
};

bool sameText(const uint8_t* a, uint32_t aLength, const char* b) {
    const uint32_t n = uint32_t(textLength(b));
    return aLength == n && bytesEqual(a, b, n);
}

// The first meeting of a placeholder records the file's name for it, and each later one must bring
// the same id: once $count stands for `n`, meeting `m` in its place fails the match.
bool bind(Match* match, const Token& placeholder, uint32_t nameId) {
    for (uint32_t i = 0; i < match->count; ++i) {
        const Binding& b = match->bindings[i];
        if (b.placeholderLength == placeholder.nameLength &&
            bytesEqual(b.placeholder, placeholder.name, placeholder.nameLength))
            return b.nameId == nameId;
    }
    // One name may not stand for two placeholders: the shape would then be another procedure's.
    for (uint32_t i = 0; i < match->count; ++i) {
        if (match->bindings[i].nameId == nameId) return false;
    }
    if (match->count == kMaxBindings || placeholder.nameLength > kMaxPlaceholder) return false;
    Binding& made = match->bindings[match->count++];
    for (uint32_t i = 0; i < placeholder.nameLength; ++i) made.placeholder[i] = placeholder.name[i];
    made.placeholderLength = placeholder.nameLength;
    made.nameId = nameId;
    return true;
}

// Kinds are compared first, so `/n` does not agree with `n`. A kind without a case here fails even
// when both sides have it; the template's End is dealt with by the caller before this is reached.
bool tokensAgree(Evaluator* e, const Token& want, const Token& got, Match* match) {
    if (want.kind != got.kind) return false;
    switch (want.kind) {
        case TokenKind::Number:
            return want.number.numerator == got.number.numerator && want.number.denominator == got.number.denominator;
        case TokenKind::ExecName:
        case TokenKind::LiteralName: {
            uint32_t id = 0;
            if (got.nameTooLong || !internName(&e->names, &e->arena, got.name, got.nameLength, &id)) return false;
            if (want.nameLength > 0 && want.name[0] == '$') return bind(match, want, id);
            return want.nameLength == got.nameLength && bytesEqual(want.name, got.name, got.nameLength) &&
                   !e->names.entries[id].defined;
        }
        case TokenKind::ProcBegin:
        case TokenKind::ProcEnd: return true;
        default: return false;
    }
}

// The definition's tokens against the template's, one for one to the end of both.
bool matchesTemplate(Evaluator* e, const char* text, const uint8_t* body, uint32_t length, Match* match,
                     TokenPair* pair) {
    ByteInput wantInput, gotInput;
    startMemoryInput(&wantInput, reinterpret_cast<const uint8_t*>(text), uint32_t(textLength(text)));
    startMemoryInput(&gotInput, body, length);
    Tokenizer want, got;
    startTokenizer(&want, &wantInput, &e->arena, 0);
    startTokenizer(&got, &gotInput, &e->arena, 0);
    // The second try reuses the Match of the first, whose leftovers would spoil it: a PseudoClass
    // body binds its byte string to $packet before the first template fails, and bind would then
    // refuse that name for $byte.
    match->count = 0;
    bool agree = true;
    for (;;) {
        nextToken(&want, &pair->fromTemplate);
        nextToken(&got, &pair->fromFile);
        if (pair->fromTemplate.kind == TokenKind::End) {
            // A body with tokens left over is refused here; one that ends early fails in
            // tokensAgree, as End is not the kind the template wants.
            agree = pair->fromFile.kind == TokenKind::End;
            break;
        }
        if (!tokensAgree(e, pair->fromTemplate, pair->fromFile, match)) {
            agree = false;
            break;
        }
    }
    releaseInput(&wantInput);
    releaseInput(&gotInput);
    return agree;
}

// The value is looked up now, not kept from the match. nullptr also covers a placeholder the
// matched template lacks, such as $colormap in the first, so callers test for it.
const Value* bound(const Evaluator* e, const Match& match, const char* placeholder) {
    for (uint32_t i = 0; i < match.count; ++i) {
        const Binding& b = match.bindings[i];
        if (sameText(b.placeholder, b.placeholderLength, placeholder)) return definitionOf(e, b.nameId);
    }
    return nullptr;
}

bool stringOfLength(const Value* v, uint32_t* length) {
    if (v == nullptr || v->kind != ValueKind::String) return false;
    *length = v->ref.b;
    return true;
}

// The procedure `{ P }`: P's definition, when it is a procedure kept whole.
bool packetDefinition(Evaluator* e, const Value& procedure, const uint8_t** body, uint32_t* length, TokenPair* pair) {
    Token* token = &pair->fromFile;
    if (procedure.ref.c != 0) return false;
    ByteInput input;
    startMemoryInput(&input, e->arena.bytes + procedure.ref.a, procedure.ref.b);
    Tokenizer t;
    startTokenizer(&t, &input, &e->arena, 0);
    nextToken(&t, token);
    uint32_t id = 0;
    const bool oneName = token->kind == TokenKind::ExecName && !token->nameTooLong &&
                         internName(&e->names, &e->arena, token->name, token->nameLength, &id);
    // The second token must be End: `{ P pop }` is not the convention's call, even if P is.
    nextToken(&t, &pair->fromTemplate);
    releaseInput(&input);
    if (!oneName || pair->fromTemplate.kind != TokenKind::End) return false;
    const Value* definition = definitionOf(e, id);
    if (definition == nullptr || definition->kind != ValueKind::Procedure || definition->ref.c != 0) return false;
    *body = e->arena.bytes + definition->ref.a;
    *length = definition->ref.b;
    return true;
}

// The shape has matched by now, so a value that does not fit gives ResultBadFormat, not
// kNotPacketProcedure. Each check comes before the first write to the plan, which a refusal
// therefore leaves as it was.
int32_t planPackets(Evaluator* e, const Match& match, bool pseudo, ImagePlan* plan) {
    int64_t compression = 0;
    const Value* compressionValue = bound(e, match, "$compression");
    uint32_t byteLength = 0, pixelsLength = 0, packetLength = 0;
    if (compressionValue == nullptr || compressionValue->kind != ValueKind::Number ||
        !exactInteger(compressionValue->number, &compression) ||
        !stringOfLength(bound(e, match, "$byte"), &byteLength) ||
        !stringOfLength(bound(e, match, "$pixels"), &pixelsLength) || byteLength != 1)
        return ResultBadFormat;
    const bool runs = compression != 0;
    // The longest run, 256 pixels, must fit the string the procedure gives; else the interpreter stops.
    if (pixelsLength < (runs ? 256u * 3u : 3u)) return ResultBadFormat;
    if (plan->bitsPerComponent != 8 || plan->components != 3 || e->fileTainted) return ResultBadFormat;
    ChainLink link = {};
    link.kind = FilterKind::HexPackets;
    link.params.packetRuns = runs;
    link.params.packetRowPixels = plan->width;
    if (pseudo) {
        // The colour map stays in the arena for the load; the packets give its colours as RGB.
        const Value* colormap = bound(e, match, "$colormap");
        // The map must be whole RGB triples, from 1 to 256 of them, as many as a one-byte index
        // can choose: 48 bytes give 16 entries.
        if (colormap == nullptr || colormap->kind != ValueKind::String || colormap->place != StringPlace::Held ||
            isPoisoned(e, *colormap) || colormap->ref.b < 3 || colormap->ref.b > 256 * 3 || colormap->ref.b % 3 != 0)
            return ResultBadFormat;
        link.params.packetColourMap = e->arena.bytes + colormap->ref.a;
        link.params.packetColourMapEntries = int32_t(colormap->ref.b / 3);
    } else if (!stringOfLength(bound(e, match, "$packet"), &packetLength) || packetLength != 3) {
        // Here the file's own string sets how much readhexstring takes, so it must be one RGB
        // colour long. The other template sets $packet itself from the map, and its value
        // beforehand does not matter.
        return ResultBadFormat;
    }
    plan->sourceCount = 1;
    SourcePlan& source = plan->sources[0];
    source = SourcePlan{};
    source.shape = SourceShape::Stream;
    source.base = SourceBase::CurrentFile;
    source.filters[0] = link;
    source.filterCount = 1;
    // Hex digits read by a procedure, told as the letter tells them, runs or not.
    copyText(plan->compression, "None");
    return ResultSuccess;
}

}  // namespace

// ResultNoMemory comes back when the scratch pair cannot be had. The result stays
// kNotPacketProcedure unless a template matches, and then planPackets decides it.
int32_t planPacketProcedure(Evaluator* e, const Value& procedure, ImagePlan* plan) {
    TokenPair* pair = static_cast<TokenPair*>(KernelAlloc(sizeof(TokenPair)));
    if (pair == nullptr) return ResultNoMemory;
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    int32_t result = kNotPacketProcedure;
    Match match = {};
    if (packetDefinition(e, procedure, &body, &length, pair)) {
        if (matchesTemplate(e, kDirectClassPacket, body, length, &match, pair)) {
            result = planPackets(e, match, false, plan);
        } else if (matchesTemplate(e, kPseudoClassPacket, body, length, &match, pair)) {
            result = planPackets(e, match, true, plan);
        }
    }
    KernelFree(pair);
    return result;
}
