// The reads a prolog makes of the file itself before its image call: a parameter line through
// `currentfile buffer readline`, a colour map through `currentfile buffer readhexstring`, and `token`
// over what they gave. They are modelled exactly, so that the evaluator knows what was read and where
// the file goes on; anything else that reads the file still makes its place unknown.
#pragma once

#include <cstdint>

#include "psimage/ps_evaluator.h"

// file string readline: substring true, or substring false at the end of the file.
int32_t opReadLine(Evaluator* evaluator);
// file string readhexstring / readstring, outside a data procedure: substring bool.
int32_t readFileStringNow(Evaluator* evaluator, uint8_t op);
// string token: post any true, or false for a string of blanks.
int32_t opToken(Evaluator* evaluator);
