// The static evaluator: runs the file's tokens over a model of PostScript's operand stack without running
// PostScript. It keeps numbers, names, strings, arrays, dictionaries, procedures, the file's definitions,
// the current colour space and the filters the file makes, follows the file's own procedures to the image
// call, and turns the call's operands or dictionary into an ImagePlan. Operators it does not model leave
// an Unknown; an image call that needs one is refused. It never reads data the file gives to an operator
// it does not model: such a read makes the position of the image's data unknown, and is refused too.
#pragma once

#include <cstdint>

#include "psimage/image_plan.h"
#include "psimage/name_table.h"
#include "psimage/page_orientation.h"
#include "psimage/ps_tokenizer.h"
#include "psimage/ps_value.h"
#include "psimage/text_arena.h"

constexpr uint32_t kMaxFilterRecords = 64;
constexpr uint32_t kMaxPoisoned = 64;
constexpr uint32_t kMaxScopes = 64;
constexpr uint32_t kUndoEntries = 4096;
// Branches are looked into to this depth; a token each, beside one for each procedure being run.
constexpr uint32_t kMaxBranchNesting = 8;
constexpr uint32_t kTokenSlots = kMaxCallDepth + kMaxBranchNesting + 2;

// A dictionary begun on the dictionary stack. Definitions made while a dictionary `dict` had just made
// is on top go into it and are gone at its `end`; they are undone from the log then.
struct Scope {
    bool fresh;
    uint32_t undoStart;
    bool uncertainAtBegin;
};

struct UndoEntry {
    uint32_t name;
    bool defined;
    Value definition;
};

struct FilterRecord {
    Value source;  // a File value (currentfile, or another filter), or a String
    ChainLink link;
    bool fresh;  // made while a data procedure was looked at: made again on every call
};

struct Evaluator {
    TextArena arena;
    NameTable names;
    Value* pool;
    uint32_t poolUsed;
    Value* stack;
    uint32_t depth;
    FilterRecord filters[kMaxFilterRecords];
    uint32_t filterCount;
    Value colourSpace;
    Value savedColourSpaces[kMaxGraphicsStates];
    PageAxes axes;
    PageAxes savedAxes[kMaxGraphicsStates];
    uint32_t graphicsDepth;
    bool graphicsUncertain;     // a grestore past what was saved
    bool fileTainted;           // something the evaluator does not model may have read the file
    bool definitionsUncertain;  // a definition under a name the evaluator could not tell, in the current dictionary
    bool definitionsLost;       // the same anywhere (store, a procedure not known, the undo log full)
    Scope scopes[kMaxScopes];
    uint32_t scopeDepth;
    UndoEntry* undo;  // kUndoEntries, kernel block
    uint32_t undoUsed;
    Token* tokens;                    // one for each level of procedures and branches looked into, kernel block
    ValueRef poisoned[kMaxPoisoned];  // containers an unknown operator may have changed: kind in b, place in c
    uint32_t poisonedCount;
    // Every array and dictionary below this place in the pool, and every string below this place in the
    // arena, was made before something that may have changed any of them.
    uint32_t poisonPoolBelow;
    uint32_t poisonArenaBelow;
    uint64_t poisonFileBelow;  // long strings read again from the file, by their place there
    uint32_t buffersMade;      // strings made by `string`, each told apart by its number in ref.a
    uint64_t procedureTokens;
    uint32_t callDepth;
    bool dataMode;          // looking at a data procedure: anything unknown refuses it
    Tokenizer* fileTokens;  // the tokenizer over the file itself
    ImagePlan* plan;
    int32_t outcome;
};

// ResultSuccess, or ResultNoMemory with nothing held.
int32_t startEvaluator(Evaluator* evaluator);
void releaseEvaluator(Evaluator* evaluator);
// Runs the file's tokens up to the image call. ResultSuccess with *plan filled and the tokenizer synced
// to the first byte after the call; ResultNotRecognized at the file's end without an image call;
// ResultBadFormat for an image call the evaluator cannot know, or a damaged file; ResultNoMemory.
int32_t findImageCall(Evaluator* evaluator, Tokenizer* fileTokens, ImagePlan* plan);
