// Which way the image's rows run on the page, from the current transformation and the image matrix
// together. Only the signs and places of the transformation's linear part are followed (scales, 90
// degree turns, concat of such matrices): enough to tell matplotlib's flipped page from GIMP's flipped
// image matrix. A transformation the evaluator cannot follow leaves the rows as stored.
#pragma once

#include <cstdint>

#include "psimage/ps_value.h"

struct Evaluator;

// The linear part [a b c d] of the current transformation, each entry -1, 0 or 1; known false once
// something was done to it that is not followed.
struct PageAxes {
    int8_t m[4];
    bool known;
};

inline PageAxes uprightAxes() { return PageAxes{{1, 0, 0, 1}, true}; }

// `sx sy scale`, `angle rotate`, `matrix concat`, `matrix setmatrix`: pop their operands and follow.
int32_t opScale(Evaluator* evaluator);
int32_t opRotate(Evaluator* evaluator);
int32_t opConcat(Evaluator* evaluator);
int32_t opSetMatrix(Evaluator* evaluator);
// Before the image call pops them: the image matrix among its operands or in its dictionary.
Value imageMatrixOperand(const Evaluator* evaluator, uint8_t op);
// True when the image's first row lies at the bottom of the page: its rows come bottom first.
bool rowsComeBottomFirst(const Evaluator* evaluator, const Value& imageMatrix);
