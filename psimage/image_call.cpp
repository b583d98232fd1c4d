// The image call's operands or dictionary, and the current colour space, turned into an ImagePlan.
#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "psimage/display_image_packets.h"
#include "psimage/evaluator_steps.h"
#include "psimage/operators.h"
#include "psimage/ps_tokenizer.h"

namespace {

// Takes null, so a dictionary lookup can be passed in directly and a missing key fails like a
// value of the wrong kind.
bool integerOf(const Value* v, int64_t* out) {
    return v != nullptr && v->kind == ValueKind::Number && exactInteger(v->number, out);
}

// Leaves *out alone on failure, so the caller's default survives.
bool booleanOf(const Value* v, bool* out) {
    if (v == nullptr || v->kind != ValueKind::Boolean) return false;
    *out = v->boolean;
    return true;
}

// One row ties both names a file may use for a filter to its kind and to the text shown for it in
// the plan's compression field.
struct FilterName {
    const char* full;
    const char* abbreviated;
    FilterKind kind;
    const char* shown;
};

const FilterName kFilterNames[] = {
    {"ASCIIHexDecode", "AHx", FilterKind::AsciiHex, "ASCIIHex"},
    {"ASCII85Decode", "A85", FilterKind::Ascii85, "ASCII85"},
    {"RunLengthDecode", "RL", FilterKind::RunLength, "RunLength"},
    {"LZWDecode", "LZW", FilterKind::Lzw, "LZW"},
    {"FlateDecode", "Fl", FilterKind::Flate, "Flate"},
    {"DCTDecode", "DCT", FilterKind::Dct, "DCT"},
    {"CCITTFaxDecode", "CCF", FilterKind::CcittFax, "CCITTFax"},
};

const char* shownName(FilterKind kind) {
    for (const FilterName& f : kFilterNames) {
        if (f.kind == kind) return f.shown;
    }
    return "";
}

// The text already in the buffer must end in a zero byte, since its end is where appending starts.
// What does not fit is cut off: a buffer of 64 holds at most 63 characters and the closing zero.
void appendText(char* to, uint32_t capacity, const char* text) {
    uint32_t n = uint32_t(textLength(to));
    for (; *text != '\0' && n + 1 < capacity; ++text) to[n++] = *text;
    to[n] = '\0';
}

// A parameter that must be an integer when present.
bool integerParameter(const Evaluator* e, const Value* parameters, const char* key, int32_t* out) {
    // No dictionary, or no such key, counts as success and leaves the default that the caller put
    // in *out. Only a value that is present and unusable fails.
    if (parameters == nullptr) return true;
    const Value* v = dictionaryGet(e, *parameters, key);
    if (v == nullptr) return true;
    int64_t n = 0;
    // The range of 2^30 either way is tested in 64 bits, so the narrowing to int32_t below cannot
    // change the number.
    if (!integerOf(v, &n) || n < -(int64_t(1) << 30) || n > (int64_t(1) << 30)) return false;
    *out = int32_t(n);
    return true;
}

// Same rule as for integers: absent is fine, present must be of the right kind.
bool booleanParameter(const Evaluator* e, const Value* parameters, const char* key, bool* out) {
    if (parameters == nullptr) return true;
    const Value* v = dictionaryGet(e, *parameters, key);
    return v == nullptr || booleanOf(v, out);
}

// The chain under a File value, from the base up: filters[0] reads the base.
int32_t chainOf(const Evaluator* e, const Value& file, SourcePlan* plan, bool* fresh) {
    // The walk goes from the filter the program reads down to the base, the opposite of the order
    // the plan wants, so links are gathered here first and turned round afterwards.
    ChainLink reversed[kMaxChainFilters];
    int32_t count = 0;
    Value at = file;
    // A chain without filters leaves these at false and true, which passes the test for a mix of
    // fresh and kept filters.
    bool anyFresh = false, allFresh = true;
    // ref.a is one more than the index of the filter's record, so that 0 can stand for the file
    // itself and end the walk.
    while (at.kind == ValueKind::File && at.ref.a != 0) {
        const FilterRecord& record = e->filters[at.ref.a - 1];
        // Tested before the store, so exactly kMaxChainFilters links fit and one more refuses the
        // image.
        if (count >= kMaxChainFilters) return ResultBadFormat;
        reversed[count++] = record.link;
        anyFresh = anyFresh || record.fresh;
        allFresh = allFresh && record.fresh;
        at = record.source;
    }
    // Filters made anew on every call over one the file keeps: the kept one's state runs on from call to
    // call, which a chain opened anew each time would lose.
    if (anyFresh && !allFresh) return ResultBadFormat;
    *fresh = anyFresh;
    plan->filterCount = count;
    // For LZW over ASCII85 over the file, reversed holds LZW, ASCII85 and the plan gets ASCII85,
    // LZW: filters[0] = reversed[1].
    for (int32_t i = 0; i < count; ++i) plan->filters[i] = reversed[count - 1 - i];
    if (at.kind == ValueKind::File) {
        plan->base = SourceBase::CurrentFile;
        // Filters over strings are not touched by the taint; only a source that depends on where
        // the file stands is refused.
        return e->fileTainted ? ResultBadFormat : ResultSuccess;
    }
    if (at.kind != ValueKind::String || isPoisoned(e, at)) return ResultBadFormat;
    if (at.place == StringPlace::Held) {
        plan->base = SourceBase::HeldString;
        plan->heldOffset = at.ref.a;
        plan->length = at.ref.b;
        return ResultSuccess;
    }
    // A literal string still in the file has no way to be described in the plan, which knows only
    // hex and ASCII85 there, so it falls through to the refusal.
    if (at.place == StringPlace::InFile && at.form != uint8_t(StringForm::Literal)) {
        plan->base = SourceBase::FileString;
        plan->fileOffset = at.ref.c;
        plan->length = at.ref.b;
        plan->fileStringAscii85 = at.form == uint8_t(StringForm::Ascii85);
        return ResultSuccess;
    }
    return ResultBadFormat;
}

// A data procedure is run once, with nothing modelled but the reads it makes; it must leave exactly
// the string it read.
int32_t procedureSource(Evaluator* e, const Value& procedure, SourcePlan* plan) {
    const uint32_t depth = e->depth;
    // In data mode a read is not carried out on the file (readIsKnown refuses it). The flag must
    // be cleared straight after the run, whatever its result, or later reads of the prolog would
    // be taken as unknown.
    e->dataMode = true;
    const int32_t ran = runProcedure(e, procedure);
    e->dataMode = false;
    // Lack of memory is passed on as it is; other failures of the run become a bad format.
    if (ran == ResultNoMemory) return ran;
    // The one result must sit exactly at the old depth: a procedure that leaves extra values, or
    // eats operands below its own, is refused.
    const bool oneChunk = ran == kGoOn && e->depth == depth + 1 && e->stack[depth].kind == ValueKind::Chunk;
    const Value chunk = oneChunk ? e->stack[depth] : unknownValue();
    // Drops what the procedure left, but never raises the depth again if it popped below where it
    // began.
    e->depth = depth < e->depth ? depth : e->depth;
    // On a Chunk value, executable marks a string of unknown length. A length of 0 without that
    // mark would read nothing on every call, so it is refused.
    if (!oneChunk || (chunk.ref.b == 0 && !chunk.executable)) return ResultBadFormat;
    plan->shape = SourceShape::Chunks;
    plan->chunkOfAnyLength = chunk.executable;
    plan->chunkBytes = chunk.ref.b;  // 0 for a string of unknown length: the reader takes a row a call
    plan->chunkHex = chunk.form == uint8_t(ChunkForm::Hex);
    // The chunk keeps the number of the file or filter it read in ref.a; wrapped as a File value
    // it can be walked by chainOf like any other source.
    Value file = {};
    file.kind = ValueKind::File;
    file.ref.a = chunk.ref.a;
    bool fresh = false;
    if (chainOf(e, file, plan, &fresh) != ResultSuccess) return ResultBadFormat;
    plan->freshFiltersEachChunk = fresh;
    // Hex digits are read straight from the file; a chunk over filters reads their bytes.
    if (plan->chunkHex && plan->filterCount > 0) return ResultBadFormat;
    // Each call must carry on in the file where the last one ended, so a chain over a string is
    // not accepted here.
    if (plan->base != SourceBase::CurrentFile) return ResultBadFormat;
    // Filters made anew on every call start where the last call's ended only when each call's stream has
    // its own end marker that the next call's filter would not read: ASCII85 or hex first.
    if (fresh && plan->filters[0].kind != FilterKind::Ascii85 && plan->filters[0].kind != FilterKind::AsciiHex)
        return ResultBadFormat;
    return ResultSuccess;
}

// Starts from a cleared plan with the shape Stream; procedureSource changes it to Chunks. A string
// takes the same path as a file, as a chain without filters, and whether filters are fresh matters
// only to a procedure that is called repeatedly.
int32_t sourceFor(Evaluator* e, const Value& source, SourcePlan* plan) {
    *plan = SourcePlan{};
    plan->shape = SourceShape::Stream;
    bool fresh = false;
    switch (source.kind) {
        case ValueKind::File: return chainOf(e, source, plan, &fresh);
        case ValueKind::String: return chainOf(e, source, plan, &fresh);
        case ValueKind::Procedure: return procedureSource(e, source, plan);
        default: return ResultBadFormat;
    }
}

// Takes a bare name or an array of one, so /DeviceRGB and [/DeviceRGB] give the same result. The
// outputs are written only on a match.
bool deviceSpaceOf(const Evaluator* e, const Value& space, ColourKind* kind, int32_t* components) {
    Value name = space;
    if (space.kind == ValueKind::Array && space.ref.b == 1) name = *poolAt(e, space.ref.a);
    if (nameIs(e, name, "DeviceGray") || nameIs(e, name, "G")) {
        *kind = ColourKind::Gray;
        *components = 1;
    } else if (nameIs(e, name, "DeviceRGB") || nameIs(e, name, "RGB")) {
        *kind = ColourKind::Rgb;
        *components = 3;
    } else if (nameIs(e, name, "DeviceCMYK") || nameIs(e, name, "CMYK")) {
        *kind = ColourKind::Cmyk;
        *components = 4;
    } else {
        return false;
    }
    return true;
}

// [/Indexed base hival lookup], the lookup a string of (hival + 1) x base components bytes.
bool indexedSpace(const Evaluator* e, const Value& space, ImagePlan* plan) {
    if (space.kind != ValueKind::Array || space.ref.b != 4 || isPoisoned(e, space)) return false;
    const Value* parts = poolAt(e, space.ref.a);
    if (!nameIs(e, parts[0], "Indexed") && !nameIs(e, parts[0], "I")) return false;
    int32_t baseComponents = 0;
    int64_t hival = 0;
    if (!deviceSpaceOf(e, parts[1], &plan->base, &baseComponents) || !integerOf(&parts[2], &hival) || hival < 0 ||
        hival > 255)
        return false;
    const Value& lookup = parts[3];
    // hival is already held to 0..255, so with a CMYK base this is at most 256 * 4 = 1024 bytes,
    // exactly the size of plan->lookup.
    const uint32_t needed = uint32_t(hival + 1) * uint32_t(baseComponents);
    // A lookup longer than needed is accepted and its extra bytes ignored; a shorter one is
    // refused, as the copy below would run past its end.
    if (lookup.kind != ValueKind::String || lookup.place != StringPlace::Held || lookup.ref.b < needed ||
        isPoisoned(e, lookup))
        return false;
    for (uint32_t i = 0; i < needed; ++i) plan->lookup[i] = e->arena.bytes[lookup.ref.a + i];
    plan->hival = int32_t(hival);
    plan->colour = ColourKind::Indexed;
    return true;
}

// Device spaces are tried first. An indexed image has one component, the index, however many its
// base space has.
bool colourOf(const Evaluator* e, ImagePlan* plan) {
    int32_t components = 0;
    if (deviceSpaceOf(e, e->colourSpace, &plan->colour, &components)) {
        plan->components = components;
        return true;
    }
    plan->components = 1;
    return indexedSpace(e, e->colourSpace, plan);
}

// Needs colour, components and bitsPerComponent to be set already. For Indexed at 4 bits the pair
// is 0 and 15, so a sample stays its own index; other colours get 0 and 1. Each entry is a
// numerator with its denominator.
void defaultDecode(ImagePlan* plan) {
    const int64_t top = plan->colour == ColourKind::Indexed ? (int64_t(1) << plan->bitsPerComponent) - 1 : 1;
    for (int32_t i = 0; i < plan->components; ++i) {
        plan->decode[2 * i] = {0, 1};
        plan->decode[2 * i + 1] = {top, 1};
    }
}

// The defaults go in first and stay when there is no array. An array must hold a pair for each
// component, so RGB needs exactly 6 numbers.
bool decodeOf(const Evaluator* e, const Value* decode, ImagePlan* plan) {
    defaultDecode(plan);
    if (decode == nullptr) return true;
    if (decode->kind != ValueKind::Array || decode->ref.b != uint32_t(2 * plan->components) || isPoisoned(e, *decode))
        return false;
    for (int32_t i = 0; i < 2 * plan->components; ++i) {
        const Value& v = *poolAt(e, decode->ref.a + uint32_t(i));
        // Ranges beyond a thousand mean nothing for samples and keep the arithmetic small.
        if (v.kind != ValueKind::Number || v.number.denominator > 1000000 ||
            v.number.numerator > 1000 * v.number.denominator || v.number.numerator < -1000 * v.number.denominator)
            return false;
        plan->decode[i] = v.number;
    }
    return true;
}

// Writes to the plan only after every test has passed, with the limits applied in 64 bits before
// the values are narrowed. A missing dictionary key arrives as null and fails in integerOf.
bool geometryOf(const Value* width, const Value* height, const Value* bits, ImagePlan* plan) {
    int64_t w = 0, h = 0, b = 0;
    if (!integerOf(width, &w) || !integerOf(height, &h) || !integerOf(bits, &b)) return false;
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) return false;
    if (b != 1 && b != 2 && b != 4 && b != 8 && b != 12 && b != 16) return false;
    plan->width = int32_t(w);
    plan->height = int32_t(h);
    plan->bitsPerComponent = int32_t(b);
    return true;
}

// Several sources are read one unit each in turn only when the file says how: procedures called in
// turn, or strings of their own. Several streams over the one file could be read in any order.
bool sourcesAgree(const ImagePlan* plan) {
    if (plan->sourceCount == 1) return true;
    const SourcePlan& first = plan->sources[0];
    // Starts at 0, so the first source is compared with itself too: that is what refuses a first
    // source over the current file or with chunks of unknown length.
    for (int32_t i = 0; i < plan->sourceCount; ++i) {
        const SourcePlan& s = plan->sources[i];
        if (first.shape == SourceShape::Chunks) {
            // Equal chunk sizes keep the components in step; a size that is not known cannot be
            // compared, though it is good enough for a single source.
            if (s.shape != SourceShape::Chunks || s.chunkBytes != first.chunkBytes || s.chunkHex != first.chunkHex ||
                s.chunkOfAnyLength)
                return false;
        } else if (s.shape != SourceShape::Stream || s.base == SourceBase::CurrentFile) {
            return false;
        }
    }
    return true;
}

// The first source speaks for all of them. Names follow the order of decoding with a space
// between: Flate over an ASCII85 string of the file gives "ASCII85 Flate".
void describeChain(ImagePlan* plan) {
    plan->compression[0] = '\0';
    const SourcePlan& s = plan->sources[0];
    // Hex digits read by a procedure are the letter's own kind of data, told as it tells them: "None".
    if (s.base == SourceBase::FileString)
        appendText(plan->compression, sizeof plan->compression, s.fileStringAscii85 ? "ASCII85" : "ASCIIHex");
    for (int32_t i = 0; i < s.filterCount; ++i) {
        if (plan->compression[0] != '\0') appendText(plan->compression, sizeof plan->compression, " ");
        appendText(plan->compression, sizeof plan->compression, shownName(s.filters[i].kind));
    }
    if (plan->compression[0] == '\0') appendText(plan->compression, sizeof plan->compression, "None");
}

// The sources must not lie on the live operand stack above its depth, because a data procedure run
// for one of them pushes there. The agreement test comes after the loop, since it compares
// finished source plans.
int32_t planSources(Evaluator* e, const Value* sources, int32_t count, ImagePlan* plan) {
    plan->sourceCount = count;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t r = sourceFor(e, sources[i], &plan->sources[i]);
        if (r != ResultSuccess) return r;
    }
    if (!sourcesAgree(plan)) return ResultBadFormat;
    describeChain(plan);
    return ResultSuccess;
}

// A dictionary with a key the evaluator could not tell may hold any key at all.
bool keysKnown(const Evaluator* e, const Value& dictionary) {
    // Keys and values alternate in the pool and ref.b counts the pairs, hence the step of two.
    for (uint32_t i = 0; i < dictionary.ref.b; ++i) {
        if (poolAt(e, dictionary.ref.a + 2 * i)->kind != ValueKind::Name) return false;
    }
    return !isPoisoned(e, dictionary);
}

// The order matters: the geometry gives the bits per component and the colour gives the component
// count, and decodeOf relies on both. The sources come last because running their procedures
// changes the evaluator.
int32_t dictionaryCall(Evaluator* e, const Value& dictionary, bool mask, ImagePlan* plan) {
    if (!keysKnown(e, dictionary)) return ResultBadFormat;
    int64_t type = 0;
    if (!integerOf(dictionaryGet(e, dictionary, "ImageType"), &type) || type != 1) return ResultBadFormat;
    if (!geometryOf(dictionaryGet(e, dictionary, "Width"), dictionaryGet(e, dictionary, "Height"),
                    dictionaryGet(e, dictionary, "BitsPerComponent"), plan))
        return ResultBadFormat;
    if (mask) {
        // A mask takes one bit a sample; the current colour space plays no part in its plan.
        if (plan->bitsPerComponent != 1) return ResultBadFormat;
        plan->colour = ColourKind::Mask;
        plan->components = 1;
    } else if (!colourOf(e, plan)) {
        return ResultBadFormat;
    }
    if (!decodeOf(e, dictionaryGet(e, dictionary, "Decode"), plan)) return ResultBadFormat;
    // A mask's Decode [0 1] paints the samples of 0, [1 0] those of 1.
    if (mask) plan->maskPaintsOnes = plan->decode[0].numerator != 0;
    bool multiple = false;
    const Value* multipleValue = dictionaryGet(e, dictionary, "MultipleDataSources");
    if (multipleValue != nullptr && !booleanOf(multipleValue, &multiple)) return ResultBadFormat;
    const Value* source = dictionaryGet(e, dictionary, "DataSource");
    if (source == nullptr) return ResultBadFormat;
    // A single component means a single source even when MultipleDataSources is true; then
    // DataSource is an array of one and its element is used.
    if (!multiple || plan->components == 1) {
        if (multiple && (source->kind != ValueKind::Array || source->ref.b != 1)) return ResultBadFormat;
        return planSources(e, multiple ? poolAt(e, source->ref.a) : source, 1, plan);
    }
    // With several sources there must be exactly one for each component, so an RGB image needs an
    // array of 3.
    if (source->kind != ValueKind::Array || source->ref.b != uint32_t(plan->components) || isPoisoned(e, *source))
        return ResultBadFormat;
    return planSources(e, poolAt(e, source->ref.a), plan->components, plan);
}

bool anyUnknown(const Value* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (values[i].kind == ValueKind::Unknown) return true;
    }
    return false;
}

}  // namespace

// The link is complete only when this returns true; on a bad parameter it may be partly filled.
bool chainLinkFor(const Evaluator* e, const Value& name, const Value* parameters, ChainLink* link) {
    const FilterName* found = nullptr;
    for (const FilterName& f : kFilterNames) {
        if (nameIs(e, name, f.full) || nameIs(e, name, f.abbreviated)) found = &f;
    }
    if (found == nullptr || (parameters != nullptr && !keysKnown(e, *parameters))) return false;
    link->kind = found->kind;
    // The defaults of FilterParams hold for keys the dictionary lacks.
    link->params = FilterParams{};
    FilterParams& p = link->params;
    // CCITT is set apart because its Columns goes to faxColumns, while for the other filters the
    // same key sets columns.
    if (found->kind == FilterKind::CcittFax) {
        return integerParameter(e, parameters, "K", &p.k) &&
               integerParameter(e, parameters, "Columns", &p.faxColumns) &&
               integerParameter(e, parameters, "Rows", &p.faxRows) &&
               booleanParameter(e, parameters, "BlackIs1", &p.blackIs1) &&
               booleanParameter(e, parameters, "EncodedByteAlign", &p.encodedByteAlign) &&
               booleanParameter(e, parameters, "EndOfBlock", &p.endOfBlock) &&
               booleanParameter(e, parameters, "EndOfLine", &p.endOfLine);
    }
    // These keys are checked for every other kind of filter, so a Predictor that is no integer
    // refuses even a filter that makes no use of one.
    return integerParameter(e, parameters, "Predictor", &p.predictor) &&
           integerParameter(e, parameters, "Colors", &p.colors) &&
           integerParameter(e, parameters, "BitsPerComponent", &p.bitsPerComponent) &&
           integerParameter(e, parameters, "Columns", &p.columns) &&
           integerParameter(e, parameters, "EarlyChange", &p.earlyChange) &&
           integerParameter(e, parameters, "ColorTransform", &p.colorTransform);
}

int32_t planImageCall(Evaluator* e, uint8_t op) {
    ImagePlan* plan = e->plan;
    *plan = ImagePlan{};
    // Set before the checks, so an early return leaves a refusal recorded as well as returned.
    e->outcome = ResultBadFormat;
    // A definition under an unknown name may have changed any procedure or value the call relies on.
    if (e->definitionsUncertain || e->definitionsLost || e->depth == 0) return ResultBadFormat;
    // The test for a depth of 0 above keeps this index from wrapping round.
    const Value topValue = e->stack[e->depth - 1];
    // colorimage has no dictionary form, so there a dictionary on top is simply a wrong operand.
    if (op != OpColorImage && topValue.kind == ValueKind::Dictionary) {
        pop(e);
        return dictionaryCall(e, topValue, op == OpImageMask, plan);
    }
    if (op == OpColorImage) {
        // The least it can have: width, height, bits, matrix, one source, the multiple flag and
        // the component count.
        if (e->depth < 7) return ResultBadFormat;
        int64_t components = 0;
        bool multiple = false;
        const Value count = pop(e);
        const Value multi = pop(e);
        if (!integerOf(&count, &components) || !booleanOf(&multi, &multiple) ||
            (components != 1 && components != 3 && components != 4))
            return ResultBadFormat;
        const int32_t sources = multiple ? int32_t(components) : 1;
        // Checked again now that the number of sources is known: four separate CMYK sources need 8
        // values under the two already popped.
        if (e->depth < uint32_t(4 + sources)) return ResultBadFormat;
        const Value* operands = &e->stack[e->depth - 4 - sources];
        // The matrix at operands[3] is not read here, but it too must be known.
        if (anyUnknown(operands, 4 + sources)) return ResultBadFormat;
        if (!geometryOf(&operands[0], &operands[1], &operands[2], plan)) return ResultBadFormat;
        plan->components = int32_t(components);
        plan->colour = components == 1 ? ColourKind::Gray : components == 3 ? ColourKind::Rgb : ColourKind::Cmyk;
        defaultDecode(plan);
        // A packet procedure is looked for before the ordinary reading of a data procedure. Any
        // answer but kNotPacketProcedure is final, so the five operands are dropped here as well.
        if (sources == 1 && operands[4].kind == ValueKind::Procedure) {
            const int32_t packets = planPacketProcedure(e, operands[4], plan);
            if (packets != kNotPacketProcedure) {
                e->depth -= 5;
                return packets;
            }
        }
        // Copied before the depth goes down, because a data procedure's run may overwrite the
        // freed stack slots.
        Value held[kMaxComponents];
        for (int32_t i = 0; i < sources; ++i) held[i] = operands[4 + i];
        e->depth -= uint32_t(4 + sources);
        return planSources(e, held, sources, plan);
    }
    if (e->depth < 5) return ResultBadFormat;
    const Value* operands = &e->stack[e->depth - 5];
    if (anyUnknown(operands, 5)) return ResultBadFormat;
    // imagemask has its polarity where image has the bits per sample, so the one bit of a mask is
    // supplied from here.
    const Value one = numberValue(1, 1);
    if (op == OpImageMask) {
        bool polarity = false;
        if (!booleanOf(&operands[2], &polarity) || !geometryOf(&operands[0], &operands[1], &one, plan))
            return ResultBadFormat;
        plan->colour = ColourKind::Mask;
        plan->maskPaintsOnes = polarity;
    } else {
        if (!geometryOf(&operands[0], &operands[1], &operands[2], plan)) return ResultBadFormat;
        plan->colour = ColourKind::Gray;  // the operand form is always grey, whatever the colour space
    }
    plan->components = 1;
    defaultDecode(plan);
    // A copy, for the same reason as with colorimage: the slot is free once the depth is lowered.
    const Value source = operands[4];
    e->depth -= 5;
    return planSources(e, &source, 1, plan);
}
