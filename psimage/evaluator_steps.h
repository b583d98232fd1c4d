// The evaluator's own steps that the image call's planning shares with the operators.
#pragma once

#include "psimage/ps_evaluator.h"

// Internal outcome of a step beside the result codes: go on with the next token.
constexpr int32_t kGoOn = 2;

bool push(Evaluator* e, const Value& v);
// What an operator leaves whose count of results is not known: nothing under it is taken as exact.
Value unknownExtentValue();
Value pop(Evaluator* e);
inline const Value* poolAt(const Evaluator* e, uint32_t index) { return &e->pool[index]; }
// The value of a name the file defined, or null.
const Value* definitionOf(const Evaluator* e, uint32_t nameId);
bool nameIs(const Evaluator* e, const Value& v, const char* text);
bool isPoisoned(const Evaluator* e, const Value& v);
// Looks a key up in a dictionary value; null when it is not there.
const Value* dictionaryGet(const Evaluator* e, const Value& dictionary, const char* key);
// Runs a procedure's body.
int32_t runProcedure(Evaluator* e, const Value& procedure);
// The image call itself: pops its operands, fills e->plan. ResultSuccess or ResultBadFormat.
int32_t planImageCall(Evaluator* e, uint8_t op);
// The filter a name stands for, with the parameters of the dictionary (null for none).
bool chainLinkFor(const Evaluator* e, const Value& name, const Value* parameters, ChainLink* link);
