// Takes the width, height and bits per sample of the image call from its operand words, following
// names through the definitions.
#pragma once

#include <cstdint>

#include "filter/host_records.h"
#include "psread/definition_table.h"
#include "psread/image_search.h"

// Resolves the operands of the call in text and fills info: 1 when all three resolve to positive
// numbers, 0 otherwise. The width and the height are written as each is accepted, so a later failure
// leaves them in the record. Each operand is taken into the word in hand of words; an operand the
// text does not hold leaves the word there as it was, and that word is evaluated.
int32_t resolveImageOperands(const char* text, const DefinitionTable* table, const ImageCall* call, CallWords* words,
                             FltFileInfo* info);
