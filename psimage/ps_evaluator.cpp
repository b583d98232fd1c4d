// The run loop and the operators of the static evaluator.
#include "psimage/ps_evaluator.h"

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psimage/evaluator_steps.h"
#include "psimage/file_reads.h"
#include "psimage/operators.h"

namespace {

Value booleanValue(bool b) {
    Value v = {};
    v.kind = ValueKind::Boolean;
    v.boolean = b;
    return v;
}

Value markValue() {
    Value v = {};
    v.kind = ValueKind::Mark;
    return v;
}

// An Unknown that stands for what an operator of unknown operand counts left: the values under it are
// no longer what the file has there, so nothing may be taken from under it as exact.
Value barrierValue() {
    Value v = unknownValue();
    v.executable = true;
    return v;
}

bool isBarrier(const Value& v) { return v.kind == ValueKind::Unknown && v.executable; }

void poisonAll(Evaluator* e) {
    e->poisonPoolBelow = e->poolUsed;
    e->poisonArenaBelow = e->arena.used;
    if (e->fileTokens != nullptr) e->poisonFileBelow = tokenizerPosition(e->fileTokens);
}

// Containers are told apart by where they start; an empty one holds nothing to change and may start
// where the next one does.
bool isContainer(const Value& v) {
    return (v.kind == ValueKind::Array || v.kind == ValueKind::Dictionary || v.kind == ValueKind::String) &&
           v.ref.b > 0;
}

// Where a container starts: in the pool, in the arena, or for a long string in the file. A string made
// by `string` is never read for samples or colours, so it needs no name of its own.
uint64_t containerPlace(const Value& v) {
    if (v.kind == ValueKind::String && v.place == StringPlace::InFile) return v.ref.c | (uint64_t(1) << 63);
    return v.ref.a;
}

void poison(Evaluator* e, const Value& v, uint32_t nesting) {
    if (!isContainer(v) || (v.kind == ValueKind::String && v.place == StringPlace::Buffer)) return;
    // An empty array holds nothing to change, and its place in the pool is the next container's.
    if (v.kind == ValueKind::Array && v.ref.b == 0) return;
    if (e->poisonedCount >= kMaxPoisoned || nesting > 4) {
        poisonAll(e);
        return;
    }
    e->poisoned[e->poisonedCount++] = ValueRef{0, uint32_t(v.kind), containerPlace(v)};
    const uint32_t count = v.kind == ValueKind::Array ? v.ref.b : v.kind == ValueKind::Dictionary ? 2 * v.ref.b : 0;
    for (uint32_t i = 0; i < count; ++i) poison(e, e->pool[v.ref.a + i], nesting + 1);
}

int32_t assumeBranchMayRun(Evaluator* e, const uint8_t* body, uint32_t length, uint32_t nesting);

// Counts one token of the file's procedures against what the file read so far allows.
bool withinTokenBudget(Evaluator* e) {
    const uint64_t read = e->fileTokens != nullptr ? tokenizerPosition(e->fileTokens) : 0;
    return ++e->procedureTokens <= kMaxProcedureTokens + kProcedureTokensPerByte * read;
}

// An operator the evaluator does not model: what it took and left is unknown. A file value or a
// container within its reach may have been read or changed, a procedure within its reach run (forall,
// repeat, stopped).
void unknownOperator(Evaluator* e, const OperatorArity* arity) {
    const uint32_t reach = arity != nullptr ? arity->pops : 16;
    for (uint32_t i = 0; i < reach && i < e->depth; ++i) {
        const Value v = e->stack[e->depth - 1 - i];
        // What lies under an Unknown left by another such operator was in that operator's reach.
        if (isBarrier(v)) break;
        if (v.kind == ValueKind::File) e->fileTainted = true;
        if (v.kind == ValueKind::Procedure && arity == nullptr) {
            if (v.ref.c != 0 || assumeBranchMayRun(e, e->arena.bytes + v.ref.a, v.ref.b, 0) != kGoOn) {
                e->fileTainted = true;
                e->definitionsLost = true;
            }
        }
        poison(e, v, 0);
    }
    if (arity != nullptr) {
        for (uint32_t i = 0; i < arity->pops; ++i) pop(e);
        for (uint32_t i = 0; i < arity->pushes; ++i) push(e, unknownData());
        return;
    }
    if (e->depth > 0 && isBarrier(e->stack[e->depth - 1])) return;
    push(e, barrierValue());
}

Value* top(Evaluator* e, uint32_t below) { return below < e->depth ? &e->stack[e->depth - 1 - below] : nullptr; }

// The values from the top down to (not including) the nearest mark, as a run in the pool.
int32_t collectToMark(Evaluator* e, uint32_t* first, uint32_t* count) {
    uint32_t n = 0;
    while (n < e->depth && e->stack[e->depth - 1 - n].kind != ValueKind::Mark) {
        if (isBarrier(e->stack[e->depth - 1 - n])) return ResultBadFormat;
        ++n;
    }
    if (n == e->depth) return ResultBadFormat;  // no mark: the file built it in a way not followed
    if (n > kValuePoolSize - e->poolUsed) return ResultBadFormat;
    *first = e->poolUsed;
    for (uint32_t i = 0; i < n; ++i) e->pool[e->poolUsed + i] = e->stack[e->depth - n + i];
    e->poolUsed += n;
    e->depth -= n + 1;
    *count = n;
    return ResultSuccess;
}

int32_t endArray(Evaluator* e) {
    uint32_t first = 0, count = 0;
    if (collectToMark(e, &first, &count) != ResultSuccess) {
        unknownOperator(e, nullptr);
        return kGoOn;
    }
    Value v = {};
    v.kind = ValueKind::Array;
    v.ref = {first, count, 0};
    push(e, v);
    return kGoOn;
}

int32_t endDictionary(Evaluator* e) {
    uint32_t first = 0, count = 0;
    if (collectToMark(e, &first, &count) != ResultSuccess || count % 2 != 0) {
        unknownOperator(e, nullptr);
        return kGoOn;
    }
    Value v = {};
    v.kind = ValueKind::Dictionary;
    v.ref = {first, count / 2, 0};
    push(e, v);
    return kGoOn;
}

bool numberOf(const Value& v, PsNumber* n) {
    if (v.kind != ValueKind::Number) return false;
    *n = v.number;
    return true;
}

// Sums and products kept exact while their parts stay small; anything else is Unknown.
Value arithmetic(uint8_t op, const Value& a, const Value& b) {
    PsNumber x, y;
    if (!numberOf(a, &x) || !numberOf(b, &y)) return unknownData();
    const int64_t limit = kMaxNumberMagnitude;
    if (op == OpIdiv) {
        int64_t p = 0, q = 0;
        if (!exactInteger(x, &p) || !exactInteger(y, &q) || q == 0) return unknownData();
        return numberValue(p / q, 1);
    }
    if (op == OpMul) {
        if (x.numerator > limit || x.numerator < -limit || y.numerator > (int64_t(1) << 20) ||
            y.numerator < -(int64_t(1) << 20) || x.denominator * y.denominator > 1000000000)
            return unknownData();
        return numberValue(x.numerator * y.numerator, x.denominator * y.denominator);
    }
    // add, sub: to the larger denominator (both powers of ten).
    const int64_t d = x.denominator > y.denominator ? x.denominator : y.denominator;
    const int64_t xn = x.numerator * (d / x.denominator), yn = y.numerator * (d / y.denominator);
    const int64_t r = op == OpAdd ? xn + yn : xn - yn;
    if (r > limit * d || r < -limit * d) return unknownData();
    return numberValue(r, d);
}

bool inFreshScope(const Evaluator* e) { return e->scopeDepth > 0 && e->scopes[e->scopeDepth - 1].fresh; }

// Every definition goes through here, so that one made in a fresh dictionary can be undone at its end.
void setDefinition(Evaluator* e, uint32_t nameId, const Value& value, bool logged) {
    NameEntry& entry = e->names.entries[nameId];
    if (logged && inFreshScope(e)) {
        if (e->undoUsed >= kUndoEntries) {
            e->definitionsLost = true;
        } else {
            e->undo[e->undoUsed++] = UndoEntry{nameId, entry.defined, entry.definition};
        }
    }
    entry.defined = true;
    entry.definition = value;
    // A dictionary stored under a name is no longer one only the dictionary stack holds.
    if (isFreshDictionary(entry.definition)) entry.definition.form = 1;
}

void beginScope(Evaluator* e, const Value& dictionary) {
    if (e->scopeDepth >= kMaxScopes) {
        e->definitionsLost = true;
        return;
    }
    e->scopes[e->scopeDepth++] = Scope{isFreshDictionary(dictionary), e->undoUsed, e->definitionsUncertain};
}

void endScope(Evaluator* e) {
    if (e->scopeDepth == 0) return;
    const Scope scope = e->scopes[--e->scopeDepth];
    if (!scope.fresh) return;
    while (e->undoUsed > scope.undoStart) {
        const UndoEntry& u = e->undo[--e->undoUsed];
        NameEntry& entry = e->names.entries[u.name];
        entry.defined = u.defined;
        entry.definition = u.definition;
    }
    // What was defined under names not told went into the dictionary that is gone now.
    e->definitionsUncertain = scope.uncertainAtBegin;
}

int32_t opDef(Evaluator* e, bool store) {
    const Value value = pop(e);
    const Value key = pop(e);
    if (key.kind != ValueKind::Name || key.executable) {
        // The file defined some name the evaluator cannot tell: any definition may now be stale.
        // store may write any dictionary on the stack.
        if (store) e->definitionsLost = true;
        e->definitionsUncertain = true;
        return kGoOn;
    }
    // store of a name defined somewhere writes that definition, which an end does not undo.
    const bool logged = !store || !e->names.entries[key.ref.a].defined;
    setDefinition(e, key.ref.a, isBarrier(value) ? unknownValue() : value, logged);
    return kGoOn;
}

// index, copy and roll over a stretch that reaches an Unknown of unknown extent give Unknowns, since the
// values under it are not known to be where they stand; any other Unknown is one value like the rest.
bool stretchIsExact(const Evaluator* e, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (i >= e->depth || isBarrier(e->stack[e->depth - 1 - i])) return false;
    }
    return true;
}

int32_t opIndex(Evaluator* e) {
    PsNumber n;
    int64_t k = 0;
    if (!numberOf(pop(e), &n) || !exactInteger(n, &k) || k < 0 || k >= int64_t(e->depth) ||
        !stretchIsExact(e, uint32_t(k) + 1)) {
        push(e, unknownValue());
        return kGoOn;
    }
    Value& source = e->stack[e->depth - 1 - uint32_t(k)];
    if (isFreshDictionary(source)) source.form = 1;
    push(e, source);
    return kGoOn;
}

int32_t opCopy(Evaluator* e) {
    PsNumber n;
    int64_t k = 0;
    const Value count = pop(e);
    if (!numberOf(count, &n) || !exactInteger(n, &k) || k < 0 || k > int64_t(e->depth) || k > 64 ||
        !stretchIsExact(e, uint32_t(k))) {
        unknownOperator(e, nullptr);
        return kGoOn;
    }
    const uint32_t base = e->depth - uint32_t(k);
    for (uint32_t i = 0; i < uint32_t(k); ++i) {
        if (isFreshDictionary(e->stack[base + i])) e->stack[base + i].form = 1;
        push(e, e->stack[base + i]);
    }
    return kGoOn;
}

int32_t opRoll(Evaluator* e) {
    PsNumber a, b;
    int64_t j = 0, n = 0;
    const Value shift = pop(e);
    const Value count = pop(e);
    if (!numberOf(shift, &a) || !numberOf(count, &b) || !exactInteger(a, &j) || !exactInteger(b, &n) || n < 0 ||
        n > int64_t(e->depth) || n > 64 || !stretchIsExact(e, uint32_t(n))) {
        unknownOperator(e, nullptr);
        return kGoOn;
    }
    if (n == 0) return kGoOn;
    Value held[64];
    const uint32_t base = e->depth - uint32_t(n);
    for (int64_t i = 0; i < n; ++i) held[i] = e->stack[base + uint32_t(i)];
    const int64_t s = ((j % n) + n) % n;
    for (int64_t i = 0; i < n; ++i) e->stack[base + uint32_t((i + s) % n)] = held[i];
    return kGoOn;
}

int32_t opExch(Evaluator* e) {
    Value* a = top(e, 0);
    Value* b = top(e, 1);
    if (a == nullptr || b == nullptr || isBarrier(*a) || isBarrier(*b)) {
        // An Unknown of unknown extent stays under the two, guarding what lies below it.
        const bool barrier = (a != nullptr && isBarrier(*a)) || (b != nullptr && isBarrier(*b));
        if (a != nullptr) *a = unknownValue();
        if (b != nullptr) *b = barrier ? barrierValue() : unknownValue();
        if (b == nullptr) push(e, unknownValue());
        return kGoOn;
    }
    const Value t = *a;
    *a = *b;
    *b = t;
    return kGoOn;
}

int32_t opPop(Evaluator* e) {
    if (e->depth > 0 && isBarrier(e->stack[e->depth - 1])) return kGoOn;
    pop(e);
    return kGoOn;
}

int32_t opLoad(Evaluator* e) {
    const Value key = pop(e);
    if (key.kind != ValueKind::Name) {
        push(e, unknownValue());
        return kGoOn;
    }
    if (const Value* v = definitionOf(e, key.ref.a)) {
        push(e, *v);
        return kGoOn;
    }
    Value v = {};
    v.kind = ValueKind::Operator;
    v.ref.a = e->names.entries[key.ref.a].builtIn;
    push(e, v.ref.a != OpNone ? v : unknownValue());
    return kGoOn;
}

int32_t opString(Evaluator* e) {
    PsNumber n;
    int64_t k = 0;
    Value v = {};
    if (!numberOf(pop(e), &n) || !exactInteger(n, &k) || k < 0 || k > 65535) {
        push(e, unknownValue());
        return kGoOn;
    }
    v.kind = ValueKind::String;
    v.place = StringPlace::Buffer;
    v.ref = {++e->buffersMade, uint32_t(k), 0};
    push(e, v);
    return kGoOn;
}

int32_t opFilter(Evaluator* e) {
    const Value name = pop(e);
    Value parameters = unknownValue();
    if (e->depth > 0 && e->stack[e->depth - 1].kind == ValueKind::Dictionary) parameters = pop(e);
    const Value source = pop(e);
    ChainLink link = {};
    const bool sourceKnown =
        source.kind == ValueKind::File || (source.kind == ValueKind::String && source.place != StringPlace::Buffer);
    if (!sourceKnown || e->filterCount >= kMaxFilterRecords ||
        !chainLinkFor(e, name, parameters.kind == ValueKind::Dictionary ? &parameters : nullptr, &link)) {
        if (source.kind == ValueKind::File) e->fileTainted = true;  // an unknown filter over the file may read it
        push(e, unknownValue());
        return kGoOn;
    }
    e->filters[e->filterCount] = FilterRecord{source, link, e->dataMode};
    Value v = {};
    v.kind = ValueKind::File;
    v.ref.a = ++e->filterCount;
    push(e, v);
    return kGoOn;
}

// readhexstring and readstring inside a data procedure give a Chunk; before the image call they read the
// file then and there (file_reads.h).
int32_t opRead(Evaluator* e, uint8_t op) {
    if (!e->dataMode) return readFileStringNow(e, op);
    const Value buffer = pop(e);
    const Value file = pop(e);
    if (!e->dataMode || file.kind != ValueKind::File || buffer.kind != ValueKind::String) {
        if (file.kind == ValueKind::File) e->fileTainted = true;
        push(e, unknownValue());
        push(e, unknownValue());
        return kGoOn;
    }
    const uint32_t length = buffer.ref.b;
    Value chunk = {};
    chunk.kind = ValueKind::Chunk;
    chunk.form = uint8_t(op == OpReadHexString ? ChunkForm::Hex : ChunkForm::Binary);
    chunk.ref = {file.ref.a, length, 0};
    chunk.executable = buffer.place == StringPlace::Buffer && buffer.executable;  // of unknown length
    push(e, chunk);
    push(e, booleanValue(true));
    return kGoOn;
}

void saveGraphics(Evaluator* e) {
    if (e->graphicsDepth < kMaxGraphicsStates) {
        e->savedColourSpaces[e->graphicsDepth] = e->colourSpace;
        e->savedAxes[e->graphicsDepth] = e->axes;
    }
    ++e->graphicsDepth;
}

void restoreGraphics(Evaluator* e) {
    if (e->graphicsDepth == 0) {
        e->graphicsUncertain = true;
        return;
    }
    --e->graphicsDepth;
    if (e->graphicsDepth < kMaxGraphicsStates) {
        e->colourSpace = e->savedColourSpaces[e->graphicsDepth];
        e->axes = e->savedAxes[e->graphicsDepth];
    } else {
        e->colourSpace = unknownValue();
        e->axes.known = false;
    }
}

Value deviceSpace(Evaluator* e, const char* name) {
    uint32_t id = 0;
    if (!internName(&e->names, &e->arena, reinterpret_cast<const uint8_t*>(name), uint32_t(textLength(name)), &id))
        return unknownValue();
    Value v = {};
    v.kind = ValueKind::Name;
    v.ref.a = id;
    return v;
}

int32_t setDeviceColour(Evaluator* e, uint32_t operands, const char* space) {
    for (uint32_t i = 0; i < operands; ++i) pop(e);
    e->colourSpace = deviceSpace(e, space);
    return kGoOn;
}

int32_t opPut(Evaluator* e) {
    const Value value = pop(e);
    const Value key = pop(e);
    const Value container = pop(e);
    PsNumber n;
    int64_t k = 0;
    if (container.kind == ValueKind::Array && numberOf(key, &n) && exactInteger(n, &k) && k >= 0 &&
        k < int64_t(container.ref.b)) {
        Value stored = isBarrier(value) ? unknownValue() : value;
        if (isFreshDictionary(stored)) stored.form = 1;
        e->pool[container.ref.a + uint32_t(k)] = stored;
        return kGoOn;
    }
    if (container.kind == ValueKind::String && container.place == StringPlace::Held && numberOf(key, &n) &&
        exactInteger(n, &k) && k >= 0 && k < int64_t(container.ref.b) && numberOf(value, &n)) {
        int64_t byte = 0;
        if (exactInteger(n, &byte)) {
            e->arena.bytes[container.ref.a + uint32_t(k)] = uint8_t(byte);
            return kGoOn;
        }
    }
    // A name put into a dictionary the evaluator does not hold may be found through it later: the name
    // is Unknown from now on (a value known to be data stays data). Under a key it cannot tell, any name.
    if (container.kind == ValueKind::Unknown) {
        if (key.kind == ValueKind::Name) {
            const bool data =
                value.kind == ValueKind::Number || value.kind == ValueKind::Boolean || isUnknownData(value);
            setDefinition(e, key.ref.a, data ? unknownData() : unknownValue(), true);
        } else if (key.kind == ValueKind::Unknown) {
            e->definitionsLost = true;
        }
    }
    poison(e, container, 0);
    return kGoOn;
}

// n array: an array of n values not known yet, which astore may fill.
int32_t opArray(Evaluator* e) {
    PsNumber n;
    int64_t k = 0;
    if (!numberOf(pop(e), &n) || !exactInteger(n, &k) || k < 0 || k > 1024 ||
        uint32_t(k) > kValuePoolSize - e->poolUsed) {
        push(e, unknownData());
        return kGoOn;
    }
    Value v = {};
    v.kind = ValueKind::Array;
    v.ref = {e->poolUsed, uint32_t(k), 0};
    for (int64_t i = 0; i < k; ++i) e->pool[e->poolUsed++] = unknownValue();
    push(e, v);
    return kGoOn;
}

int32_t opAstore(Evaluator* e) {
    const Value array = pop(e);
    if (array.kind != ValueKind::Array || isPoisoned(e, array)) {
        poison(e, array, 0);
        unknownOperator(e, nullptr);
        return kGoOn;
    }
    for (uint32_t i = array.ref.b; i-- > 0;) e->pool[array.ref.a + i] = pop(e);
    push(e, array);
    return kGoOn;
}

int32_t opAload(Evaluator* e) {
    const Value array = pop(e);
    if (array.kind != ValueKind::Array) {
        unknownOperator(e, nullptr);
        return kGoOn;
    }
    for (uint32_t i = 0; i < array.ref.b; ++i) push(e, e->pool[array.ref.a + i]);
    push(e, array);
    return kGoOn;
}

// Loops whose turns are known are run turn by turn: forall over an array, for and repeat with numbers.
// Any other loop gets its operands back, bottom first, and counts as an operator the evaluator does not
// model.
int32_t loopOfUnknownTurns(Evaluator* e, const Value* operands, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) push(e, operands[i]);
    unknownOperator(e, nullptr);
    return kGoOn;
}

int32_t opForAll(Evaluator* e) {
    const Value procedure = pop(e);
    const Value array = pop(e);
    if (procedure.kind != ValueKind::Procedure || array.kind != ValueKind::Array || isPoisoned(e, array)) {
        const Value operands[] = {array, procedure};
        return loopOfUnknownTurns(e, operands, 2);
    }
    for (uint32_t i = 0; i < array.ref.b; ++i) {
        push(e, e->pool[array.ref.a + i]);
        const int32_t r = runProcedure(e, procedure);
        if (r != kGoOn) return r;
    }
    return kGoOn;
}

int32_t opFor(Evaluator* e) {
    const Value procedure = pop(e);
    const Value limitValue = pop(e);
    const Value stepValue = pop(e);
    const Value startValue = pop(e);
    PsNumber a, b, c;
    int64_t start = 0, step = 0, limit = 0;
    const bool known = procedure.kind == ValueKind::Procedure && numberOf(startValue, &a) && numberOf(stepValue, &b) &&
                       numberOf(limitValue, &c) && exactInteger(a, &start) && exactInteger(b, &step) &&
                       exactInteger(c, &limit) && step != 0;
    const int64_t turns = !known     ? -1
                          : step > 0 ? (limit >= start ? (limit - start) / step + 1 : 0)
                                     : (limit <= start ? (start - limit) / -step + 1 : 0);
    if (turns < 0 || turns > kMaxLoopTurns) {
        const Value operands[] = {startValue, stepValue, limitValue, procedure};
        return loopOfUnknownTurns(e, operands, 4);
    }
    for (int64_t i = 0; i < turns; ++i) {
        push(e, numberValue(start + i * step, 1));
        const int32_t r = runProcedure(e, procedure);
        if (r != kGoOn) return r;
    }
    return kGoOn;
}

int32_t opRepeat(Evaluator* e) {
    const Value procedure = pop(e);
    const Value countValue = pop(e);
    PsNumber n;
    int64_t count = 0;
    if (procedure.kind != ValueKind::Procedure || !numberOf(countValue, &n) || !exactInteger(n, &count) || count < 0 ||
        count > kMaxLoopTurns) {
        const Value operands[] = {countValue, procedure};
        return loopOfUnknownTurns(e, operands, 2);
    }
    for (int64_t i = 0; i < count; ++i) {
        const int32_t r = runProcedure(e, procedure);
        if (r != kGoOn) return r;
    }
    return kGoOn;
}

// get of an array element or a dictionary entry the evaluator holds; anything else is Unknown.
int32_t opGet(Evaluator* e) {
    const Value key = pop(e);
    const Value container = pop(e);
    PsNumber n;
    int64_t k = 0;
    if (container.kind == ValueKind::Array && !isPoisoned(e, container) && numberOf(key, &n) && exactInteger(n, &k) &&
        k >= 0 && k < int64_t(container.ref.b)) {
        push(e, e->pool[container.ref.a + uint32_t(k)]);
        return kGoOn;
    }
    if (container.kind == ValueKind::Dictionary && !isPoisoned(e, container) && key.kind == ValueKind::Name) {
        bool keysKnown = true;
        const Value* found = nullptr;
        for (uint32_t i = 0; i < container.ref.b; ++i) {
            const Value& k2 = e->pool[container.ref.a + 2 * i];
            if (k2.kind != ValueKind::Name) keysKnown = false;
            if (k2.kind == ValueKind::Name && k2.ref.a == key.ref.a) found = &e->pool[container.ref.a + 2 * i + 1];
        }
        if (keysKnown && found != nullptr) {
            push(e, *found);
            return kGoOn;
        }
    }
    push(e, unknownValue());
    return kGoOn;
}

int32_t opLength(Evaluator* e) {
    const Value v = pop(e);
    if (v.kind == ValueKind::String || v.kind == ValueKind::Array) {
        push(e, numberValue(v.ref.b, 1));
    } else if (v.kind == ValueKind::Dictionary) {
        push(e, numberValue(v.ref.b, 1));
    } else {
        push(e, unknownValue());
    }
    return kGoOn;
}

// Two numbers compared exactly, over their larger denominator.
int32_t compareNumbers(const PsNumber& x, const PsNumber& y) {
    const int64_t d = x.denominator > y.denominator ? x.denominator : y.denominator;
    const int64_t a = x.numerator * (d / x.denominator), b = y.numerator * (d / y.denominator);
    return a < b ? -1 : a > b ? 1 : 0;
}

int32_t opCompare(Evaluator* e, uint8_t op) {
    const Value b = pop(e);
    const Value a = pop(e);
    PsNumber x, y;
    if (!numberOf(a, &x) || !numberOf(b, &y)) {
        if ((op == OpEq || op == OpNe) && a.kind == ValueKind::Boolean && b.kind == ValueKind::Boolean) {
            push(e, booleanValue((a.boolean == b.boolean) == (op == OpEq)));
        } else {
            push(e, unknownData());
        }
        return kGoOn;
    }
    const int32_t c = compareNumbers(x, y);
    bool r = false;
    switch (op) {
        case OpGe: r = c >= 0; break;
        case OpGt: r = c > 0; break;
        case OpLe: r = c <= 0; break;
        case OpLt: r = c < 0; break;
        case OpEq: r = c == 0; break;
        default: r = c != 0; break;
    }
    push(e, booleanValue(r));
    return kGoOn;
}

int32_t opLogic(Evaluator* e, uint8_t op) {
    const Value b = pop(e);
    const Value a = op == OpNot ? booleanValue(true) : pop(e);
    if (a.kind != ValueKind::Boolean || b.kind != ValueKind::Boolean) {
        push(e, unknownData());
        return kGoOn;
    }
    push(e, booleanValue(op == OpNot ? !b.boolean : op == OpAnd ? a.boolean && b.boolean : a.boolean || b.boolean));
    return kGoOn;
}

bool isOperatorName(const Evaluator* e, const Value& key) {
    if (key.kind != ValueKind::Name) return false;
    const NameEntry& entry = e->names.entries[key.ref.a];
    return entry.builtIn != OpNone || entry.arity != 0;
}

// `/name where`: true, with some dictionary, for a name the file defined or an operator every level 3
// interpreter has; unknown for any other name.
int32_t opWhere(Evaluator* e) {
    const Value key = pop(e);
    if (key.kind == ValueKind::Name && (e->names.entries[key.ref.a].defined || isOperatorName(e, key))) {
        push(e, unknownValue());
        push(e, booleanValue(true));
        return kGoOn;
    }
    push(e, unknownValue());
    return kGoOn;
}

// What `systemdict` stands for: a dictionary of which only the operators are known.
constexpr uint8_t kSystemDictionaryForm = 1;

// `systemdict /name known`: true for an operator a level 3 interpreter has (colorimage among them);
// unknown for anything else, or in any other dictionary.
int32_t opKnown(Evaluator* e) {
    const Value key = pop(e);
    const Value dictionary = pop(e);
    const bool system =
        dictionary.kind == ValueKind::Unknown && !dictionary.executable && dictionary.form == kSystemDictionaryForm;
    push(e, system && isOperatorName(e, key) ? booleanValue(true) : unknownValue());
    return kGoOn;
}

int32_t runOperator(Evaluator* e, uint8_t op, uint8_t arity);

// Running a value the evaluator does not know, which may be a procedure: whatever a procedure can do may
// have happened.
int32_t runUnknown(Evaluator* e, const Value& v) {
    if (isUnknownData(v)) return push(e, v) ? kGoOn : ResultBadFormat;
    if (e->dataMode) return ResultBadFormat;
    unknownOperator(e, nullptr);
    e->fileTainted = true;
    e->definitionsLost = true;
    e->colourSpace = unknownValue();
    poisonAll(e);
    return kGoOn;
}

int32_t runValueIfProcedure(Evaluator* e, const Value& v) {
    if (v.kind == ValueKind::Procedure) return runProcedure(e, v);
    if (v.kind == ValueKind::Operator) return runOperator(e, uint8_t(v.ref.a), 0);
    if (v.kind == ValueKind::Unknown) return runUnknown(e, v);
    return push(e, v) ? kGoOn : ResultBadFormat;
}

bool nameInList(const uint8_t* text, uint32_t length, const char* const* list) {
    for (; *list != nullptr; ++list) {
        const uint32_t n = uint32_t(textLength(*list));
        if (n == length && bytesEqual(*list, text, n)) return true;
    }
    return false;
}

const char* const kFileReaders[] = {"readline",        "read",      "token",     "bytesavailable",
                                    "setfileposition", "closefile", "resetfile", nullptr};
const char* const kContainerWriters[] = {"putinterval", "copy", "getinterval", nullptr};

// A branch that may or may not run: whatever it could change becomes unknown. Names it may define are
// Unknown afterwards; a read of the file makes the data's place unknown; a colour operator the colour
// space. Procedures it calls are looked into the same way.
int32_t assumeBranchMayRun(Evaluator* e, const uint8_t* body, uint32_t length, uint32_t nesting) {
    if (nesting > kMaxBranchNesting) {
        e->fileTainted = true;
        e->definitionsLost = true;
        return kGoOn;
    }
    ByteInput input;
    startMemoryInput(&input, body, length);
    Tokenizer t;
    startTokenizer(&t, &input, &e->arena, 0);
    Token* token = &e->tokens[e->callDepth + 1 + nesting];
    uint32_t defines = 0;
    bool stores = false;
    constexpr uint32_t kMaxBranchLiterals = 64;
    uint32_t literalNames[kMaxBranchLiterals];
    uint32_t literals = 0;
    // Containers the branch names: what a put in it could reach, beside the stack.
    uint32_t namedContainers[kMaxBranchLiterals];
    uint32_t containers = 0;
    bool writes = false;
    int32_t result = kGoOn;
    for (;;) {
        nextToken(&t, token);
        if (token->kind == TokenKind::End) break;
        if (!withinTokenBudget(e) || token->kind == TokenKind::Damaged) {
            result = ResultBadFormat;
            break;
        }
        if (token->kind == TokenKind::ProcBegin) {
            const uint8_t* inner = nullptr;
            uint32_t innerLength = 0;
            bool fits = false;
            if (!captureProcedure(&t, &inner, &innerLength, &fits) || !fits) {
                result = ResultBadFormat;
                break;
            }
            result = assumeBranchMayRun(e, inner, innerLength, nesting + 1);
            if (result != kGoOn) break;
            continue;
        }
        if (token->kind != TokenKind::ExecName && token->kind != TokenKind::LiteralName) continue;
        uint32_t id = 0;
        if (token->nameTooLong || !internName(&e->names, &e->arena, token->name, token->nameLength, &id)) {
            result = ResultBadFormat;
            break;
        }
        NameEntry& entry = e->names.entries[id];
        if (token->kind == TokenKind::LiteralName) {
            if (literals >= kMaxBranchLiterals) {
                e->definitionsLost = true;
            } else {
                literalNames[literals++] = id;
            }
            continue;
        }
        if (entry.defined) {
            if (isContainer(entry.definition)) {
                if (containers < kMaxBranchLiterals) {
                    namedContainers[containers++] = id;
                } else {
                    poisonAll(e);
                }
            }
            if (entry.definition.kind == ValueKind::Procedure && entry.definition.ref.c == 0) {
                result =
                    assumeBranchMayRun(e, e->arena.bytes + entry.definition.ref.a, entry.definition.ref.b, nesting + 1);
                if (result != kGoOn) break;
            } else if ((entry.definition.kind == ValueKind::Unknown && !isUnknownData(entry.definition)) ||
                       entry.definition.kind == ValueKind::Operator) {
                e->fileTainted = true;
                e->colourSpace = unknownValue();
                e->definitionsLost = true;
            }
            continue;
        }
        const uint8_t* text = token->name;
        switch (entry.builtIn) {
            case OpDef: ++defines; break;
            case OpStore:
                ++defines;
                stores = true;
                break;
            case OpCurrentFile:
            case OpReadHexString:
            case OpReadString:
            case OpFilter:
            case OpFlushFile:
            case OpImage:
            case OpColorImage:
            case OpImageMask: e->fileTainted = true; break;
            case OpSetColorSpace:
            case OpSetGray:
            case OpSetRgbColor:
            case OpSetCmykColor:
            case OpSetHsbColor:
            case OpSetPattern:
            case OpGSave:
            case OpGRestore:
            case OpSave:
            case OpRestore:
            case OpGRestoreAll: e->colourSpace = unknownValue(); break;
            case OpScale:
            case OpRotate:
            case OpConcat:
            case OpSetMatrix: e->axes.known = false; break;
            case OpPut:
            case OpAstore: writes = true; break;
            default:
                if (nameInList(text, token->nameLength, kFileReaders)) e->fileTainted = true;
                if (nameInList(text, token->nameLength, kContainerWriters)) writes = true;
                break;
        }
    }
    if (defines > 0) {
        for (uint32_t i = 0; i < literals; ++i) setDefinition(e, literalNames[i], unknownValue(), true);
    }
    // More definitions than names written in the branch: some take their names from elsewhere.
    if (defines > literals) e->definitionsUncertain = true;
    if (stores) e->definitionsLost = true;
    if (writes) {
        for (uint32_t i = 0; i < containers; ++i) poison(e, e->names.entries[namedContainers[i]].definition, 0);
        for (uint32_t i = 0; i < 16 && i < e->depth; ++i) poison(e, e->stack[e->depth - 1 - i], 0);
    }
    return result;
}

int32_t opIf(Evaluator* e, bool withElse) {
    const Value otherwise = withElse ? pop(e) : unknownValue();
    const Value then = pop(e);
    const Value condition = pop(e);
    if (condition.kind != ValueKind::Boolean || then.kind != ValueKind::Procedure ||
        (withElse && otherwise.kind != ValueKind::Procedure)) {
        // Either branch may have run: whatever it could do is unknown.
        if (e->dataMode) return ResultBadFormat;
        unknownOperator(e, nullptr);
        const Value* branches[2] = {&then, &otherwise};
        for (const Value* branch : branches) {
            if (branch->kind != ValueKind::Procedure) continue;
            if (branch->ref.c != 0) {
                e->fileTainted = true;
                e->definitionsUncertain = true;
                continue;
            }
            const int32_t r = assumeBranchMayRun(e, e->arena.bytes + branch->ref.a, branch->ref.b, 0);
            if (r != kGoOn) return r;
        }
        return kGoOn;
    }
    if (condition.boolean) return runProcedure(e, then);
    return withElse ? runProcedure(e, otherwise) : kGoOn;
}

// What a data procedure may do and still be known: reach the file, make filters over it, read a string
// from it and keep that string. Anything else (a change to the string, arithmetic, a test) is refused.
bool allowedInDataProcedure(uint8_t op) {
    switch (op) {
        case OpCurrentFile:
        case OpReadHexString:
        case OpReadString:
        case OpFilter:
        case OpPop:
        case OpExch:
        case OpDup:
        case OpBind:
        case OpExec: return true;
        default: return false;
    }
}

// arity: the name's entry in the table of known operand counts, 0 for none.
int32_t runOperator(Evaluator* e, uint8_t op, uint8_t arity) {
    if (e->dataMode && !allowedInDataProcedure(op)) return ResultBadFormat;
    switch (op) {
        case OpDef: return opDef(e, false);
        case OpStore: return opDef(e, true);
        case OpBind:
        case OpCvx:
        case OpReadOnly:
        case OpExecuteOnly:
        case OpNoAccess: return kGoOn;
        case OpCvlit: return kGoOn;
        case OpLoad: return opLoad(e);
        case OpExec: return runValueIfProcedure(e, pop(e));
        case OpIf: return opIf(e, false);
        case OpIfElse: return opIf(e, true);
        case OpExch: return opExch(e);
        case OpPop: return opPop(e);
        case OpDup: {
            Value* v = top(e, 0);
            if (v != nullptr && isFreshDictionary(*v)) v->form = 1;
            push(e, v != nullptr && !isBarrier(*v) ? *v : unknownValue());
            return kGoOn;
        }
        case OpCopy: return opCopy(e);
        case OpIndex: return opIndex(e);
        case OpRoll: return opRoll(e);
        case OpClear: e->depth = 0; return kGoOn;
        case OpClearToMark:
            while (e->depth > 0 && e->stack[e->depth - 1].kind != ValueKind::Mark) --e->depth;
            if (e->depth > 0) --e->depth;
            return kGoOn;
        case OpMark: push(e, markValue()); return kGoOn;
        case OpBegin: beginScope(e, pop(e)); return kGoOn;
        case OpEnd: endScope(e); return kGoOn;
        case OpDict: {
            pop(e);
            Value fresh = unknownData();
            fresh.form = 2;
            push(e, fresh);
            return kGoOn;
        }
        case OpCurrentDict:
        case OpUserDict: push(e, unknownData()); return kGoOn;
        case OpTrue: push(e, booleanValue(true)); return kGoOn;
        case OpFalse: push(e, booleanValue(false)); return kGoOn;
        case OpNull: {
            Value v = {};
            v.kind = ValueKind::Null;
            push(e, v);
            return kGoOn;
        }
        case OpString: return opString(e);
        case OpArray: return opArray(e);
        case OpAstore: return opAstore(e);
        case OpAload: return opAload(e);
        case OpForAll: return opForAll(e);
        case OpFor: return opFor(e);
        case OpRepeat: return opRepeat(e);
        case OpGet: return opGet(e);
        case OpCurrentFile: {
            Value v = {};
            v.kind = ValueKind::File;
            push(e, v);
            return kGoOn;
        }
        case OpFilter: return opFilter(e);
        case OpReadHexString:
        case OpReadString: return opRead(e, op);
        case OpFlushFile: {
            if (pop(e).kind == ValueKind::File) e->fileTainted = true;
            return kGoOn;
        }
        case OpSetColorSpace: {
            const Value space = pop(e);
            e->colourSpace = isBarrier(space) ? unknownValue() : space;
            return kGoOn;
        }
        case OpSetGray: return setDeviceColour(e, 1, "DeviceGray");
        case OpSetRgbColor: return setDeviceColour(e, 3, "DeviceRGB");
        case OpSetHsbColor: return setDeviceColour(e, 3, "DeviceRGB");
        case OpSetCmykColor: return setDeviceColour(e, 4, "DeviceCMYK");
        case OpSetPattern:
            pop(e);
            e->colourSpace = unknownValue();
            return kGoOn;
        case OpGSave: saveGraphics(e); return kGoOn;
        case OpGRestore: restoreGraphics(e); return kGoOn;
        case OpSave:
            saveGraphics(e);
            push(e, unknownData());
            return kGoOn;
        case OpRestore:
            pop(e);
            restoreGraphics(e);
            return kGoOn;
        case OpGRestoreAll:
            e->colourSpace = unknownValue();
            e->axes.known = false;
            e->graphicsDepth = 0;
            return kGoOn;
        case OpImage:
        case OpColorImage:
        case OpImageMask: {
            if (e->dataMode) return ResultBadFormat;
            const Value matrix = imageMatrixOperand(e, op);
            const int32_t planned = planImageCall(e, op);
            if (planned == ResultSuccess) e->plan->rowsBottomFirst = rowsComeBottomFirst(e, matrix);
            return planned;
        }
        case OpPut: return opPut(e);
        case OpAdd:
        case OpSub:
        case OpMul:
        case OpIdiv: {
            const Value b = pop(e);
            const Value a = pop(e);
            push(e, arithmetic(op, a, b));
            return kGoOn;
        }
        case OpNeg: {
            const Value a = pop(e);
            push(e,
                 a.kind == ValueKind::Number ? numberValue(-a.number.numerator, a.number.denominator) : unknownData());
            return kGoOn;
        }
        case OpLength: return opLength(e);
        case OpWhere: return opWhere(e);
        case OpLanguageLevel: push(e, numberValue(3, 1)); return kGoOn;
        case OpGe:
        case OpGt:
        case OpLe:
        case OpLt:
        case OpEq:
        case OpNe: return opCompare(e, op);
        case OpNot:
        case OpAnd:
        case OpOr: return opLogic(e, op);
        case OpReadLine: return opReadLine(e);
        case OpToken: return opToken(e);
        case OpKnown: return opKnown(e);
        case OpScale: return opScale(e);
        case OpRotate: return opRotate(e);
        case OpConcat: return opConcat(e);
        case OpSetMatrix: return opSetMatrix(e);
        case OpSystemDict: {
            Value v = unknownValue();
            v.form = kSystemDictionaryForm;
            push(e, v);
            return kGoOn;
        }
        default: break;
    }
    if (e->dataMode) return ResultBadFormat;
    unknownOperator(e, operatorArity(arity));
    return kGoOn;
}

int32_t executeName(Evaluator* e, uint32_t id) {
    NameEntry& entry = e->names.entries[id];
    if (entry.defined) {
        const Value v = entry.definition;
        if (v.kind == ValueKind::Procedure) return runProcedure(e, v);
        if (v.kind == ValueKind::Operator) {
            return runOperator(e, uint8_t(v.ref.a), 0);
        }
        if (v.kind == ValueKind::Unknown) return runUnknown(e, v);
        // A name defined as an executable name (what `token` gives for `true` on a parameter line) runs
        // that name.
        if (v.kind == ValueKind::Name && v.executable && v.ref.a != id) {
            if (e->callDepth >= kMaxCallDepth) return ResultBadFormat;
            ++e->callDepth;
            const int32_t r = executeName(e, v.ref.a);
            --e->callDepth;
            return r;
        }
        return push(e, v) ? kGoOn : ResultBadFormat;
    }
    // The file's own definitions could have been made under a name the evaluator could not tell.
    if ((e->definitionsUncertain || e->definitionsLost) && e->dataMode) return ResultBadFormat;
    if (e->dataMode && entry.builtIn == OpNone) {
        // A string the file never defined, read into by a data procedure (files the letter reads do
        // this): its length is unknown, which one source read as a stream does not need.
        Value v = {};
        v.kind = ValueKind::String;
        v.place = StringPlace::Buffer;
        v.executable = true;
        return push(e, v) ? kGoOn : ResultBadFormat;
    }
    return runOperator(e, entry.builtIn, entry.arity);
}

int32_t runTokens(Evaluator* e, Tokenizer* t) {
    Token* token = &e->tokens[e->callDepth];
    int32_t result = kGoOn;
    while (result == kGoOn) {
        nextToken(t, token);
        if (t != e->fileTokens && !withinTokenBudget(e)) {
            result = ResultBadFormat;
            break;
        }
        switch (token->kind) {
            case TokenKind::End: result = ResultNotRecognized; break;
            case TokenKind::Damaged: result = ResultBadFormat; break;
            case TokenKind::Number: push(e, numberValue(token->number.numerator, token->number.denominator)); break;
            case TokenKind::LiteralName:
            case TokenKind::ExecName:
            case TokenKind::ImmediateName: {
                uint32_t id = 0;
                if (token->nameTooLong || !internName(&e->names, &e->arena, token->name, token->nameLength, &id)) {
                    result = ResultBadFormat;
                    break;
                }
                if (token->kind == TokenKind::ExecName) {
                    result = executeName(e, id);
                } else if (token->kind == TokenKind::ImmediateName) {
                    const Value* v = definitionOf(e, id);
                    push(e, v != nullptr ? *v : unknownValue());
                } else {
                    Value v = {};
                    v.kind = ValueKind::Name;
                    v.ref.a = id;
                    push(e, v);
                }
                break;
            }
            case TokenKind::String: {
                Value v = {};
                v.kind = ValueKind::String;
                v.form = uint8_t(token->stringForm);
                if (token->stringHeld) {
                    v.place = StringPlace::Held;
                    v.ref = {token->stringArenaOffset, uint32_t(token->stringLength), 0};
                } else if (token->stringLength <= UINT32_MAX) {
                    v.place = StringPlace::InFile;
                    v.ref = {0, uint32_t(token->stringLength), token->stringContentStart};
                } else {
                    v = unknownValue();
                }
                // A long string inside a procedure has no place in the file to be read again from.
                if (v.kind == ValueKind::String && v.place == StringPlace::InFile && t != e->fileTokens)
                    v = unknownValue();
                push(e, v);
                break;
            }
            case TokenKind::ProcBegin: {
                const uint8_t* body = nullptr;
                uint32_t length = 0;
                bool fits = false;
                if (!captureProcedure(t, &body, &length, &fits)) {
                    result = ResultBadFormat;
                    break;
                }
                Value v = {};
                v.kind = ValueKind::Procedure;
                v.executable = true;
                v.ref = {uint32_t(body - e->arena.bytes), length, fits ? 0u : 1u};
                push(e, v);
                break;
            }
            case TokenKind::ProcEnd: result = ResultBadFormat; break;
            case TokenKind::ArrayBegin:
            case TokenKind::DictBegin: push(e, markValue()); break;
            case TokenKind::ArrayEnd: result = endArray(e); break;
            case TokenKind::DictEnd: result = endDictionary(e); break;
        }
    }
    return result;
}

}  // namespace

Value unknownExtentValue() { return barrierValue(); }

bool push(Evaluator* e, const Value& v) {
    if (e->depth >= kOperandStackDepth) {
        // A file that leaves values behind (drawing operators the evaluator does not model): the oldest
        // half become one Unknown under the rest.
        const uint32_t keep = kOperandStackDepth / 2;
        const uint32_t drop = e->depth - keep;
        e->stack[0] = barrierValue();
        for (uint32_t i = 0; i < keep; ++i) e->stack[1 + i] = e->stack[drop + i];
        e->depth = keep + 1;
    }
    e->stack[e->depth++] = v;
    return true;
}

Value pop(Evaluator* e) {
    if (e->depth == 0) return unknownValue();
    const Value v = e->stack[e->depth - 1];
    // Under an Unknown of unknown extent every value is unknown; the barrier stays.
    if (isBarrier(v)) return unknownValue();
    --e->depth;
    return v;
}

const Value* definitionOf(const Evaluator* e, uint32_t nameId) {
    const NameEntry& entry = e->names.entries[nameId];
    return entry.defined ? &entry.definition : nullptr;
}

bool nameIs(const Evaluator* e, const Value& v, const char* text) {
    if (v.kind != ValueKind::Name) return false;
    const NameEntry& entry = e->names.entries[v.ref.a];
    const uint32_t n = uint32_t(textLength(text));
    return entry.length == n && bytesEqual(e->arena.bytes + entry.arenaOffset, text, n);
}

bool isPoisoned(const Evaluator* e, const Value& v) {
    if (!isContainer(v)) return false;
    if (v.kind != ValueKind::String    ? v.ref.a < e->poisonPoolBelow
        : v.place == StringPlace::Held ? v.ref.a < e->poisonArenaBelow
                                       : v.place == StringPlace::InFile && v.ref.c < e->poisonFileBelow)
        return true;
    for (uint32_t i = 0; i < e->poisonedCount; ++i) {
        if (e->poisoned[i].c == containerPlace(v) && e->poisoned[i].b == uint32_t(v.kind)) return true;
    }
    return false;
}

const Value* dictionaryGet(const Evaluator* e, const Value& dictionary, const char* key) {
    // A key given twice holds its last value, as << >> stores them one after another.
    const Value* found = nullptr;
    for (uint32_t i = 0; i < dictionary.ref.b; ++i) {
        const Value& k = e->pool[dictionary.ref.a + 2 * i];
        if (nameIs(e, k, key)) found = &e->pool[dictionary.ref.a + 2 * i + 1];
    }
    return found;
}

int32_t runProcedure(Evaluator* e, const Value& procedure) {
    if (procedure.ref.c != 0 || e->callDepth >= kMaxCallDepth) {
        if (e->dataMode) return ResultBadFormat;
        unknownOperator(e, nullptr);
        e->fileTainted = true;
        return kGoOn;
    }
    ByteInput input;
    startMemoryInput(&input, e->arena.bytes + procedure.ref.a, procedure.ref.b);
    Tokenizer tokens;
    startTokenizer(&tokens, &input, &e->arena, 0);
    ++e->callDepth;
    int32_t result = runTokens(e, &tokens);
    --e->callDepth;
    releaseInput(&input);
    return result == ResultNotRecognized ? kGoOn : result;
}

int32_t startEvaluator(Evaluator* e) {
    *e = Evaluator{};
    e->pool = static_cast<Value*>(KernelAlloc(kValuePoolSize * sizeof(Value)));
    e->stack = static_cast<Value*>(KernelAlloc(kOperandStackDepth * sizeof(Value)));
    e->undo = static_cast<UndoEntry*>(KernelAlloc(kUndoEntries * sizeof(UndoEntry)));
    e->tokens = static_cast<Token*>(KernelAlloc(kTokenSlots * sizeof(Token)));
    if (e->pool == nullptr || e->stack == nullptr || e->undo == nullptr || e->tokens == nullptr ||
        startTextArena(&e->arena, kTextArenaSize) != ResultSuccess || startNameTable(&e->names) != ResultSuccess) {
        releaseEvaluator(e);
        return ResultNoMemory;
    }
    e->colourSpace = deviceSpace(e, "DeviceGray");
    e->axes = uprightAxes();
    return ResultSuccess;
}

void releaseEvaluator(Evaluator* e) {
    if (e->pool != nullptr) KernelFree(e->pool);
    if (e->stack != nullptr) KernelFree(e->stack);
    if (e->undo != nullptr) KernelFree(e->undo);
    if (e->tokens != nullptr) KernelFree(e->tokens);
    e->undo = nullptr;
    e->tokens = nullptr;
    releaseTextArena(&e->arena);
    releaseNameTable(&e->names);
    e->pool = nullptr;
    e->stack = nullptr;
}

int32_t findImageCall(Evaluator* e, Tokenizer* fileTokens, ImagePlan* plan) {
    e->fileTokens = fileTokens;
    e->plan = plan;
    e->outcome = ResultBadFormat;
    const int32_t result = runTokens(e, fileTokens);
    if (result == ResultSuccess) {
        plan->dataOffset = tokenizerPosition(fileTokens);
        syncTokenizer(fileTokens);
    }
    return result;
}
