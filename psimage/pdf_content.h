// PDF content inside PostScript (Ghostscript's ps2write and eps2write, and what was distilled through
// them): a prolog that defines PDF's operators (obj, stream, BI, ID, EI) and runs the page's PDF objects
// and content stream. The page's content is decoded as the prolog's stream would decode it, then read
// statically: the first image of the page that is not a mask, inline (BI ... ID data EI, abbreviated
// keys and filter names) or an image object the content paints (Do) through the page's resources.
#pragma once

#include <cstdint>

#include "psimage/ps_evaluator.h"

// Reads the PostScript again from start, once the prolog defined PDF's operators as procedures: the
// first page's content, its first image that is not a mask.
// ResultSuccess with *plan filled and, for content stored as it is, the input on the image's data (the
// tokenizer synced); content stored through filters is decoded into the evaluator's arena and the plan's
// source is a held string there. ResultBadFormat for what cannot be known; ResultNoMemory;
// kNotPdfContent.
// A file whose prolog does not define PDF's operators: not this convention.
constexpr int32_t kNotPdfContent = 4;

int32_t findPdfContentImage(Evaluator* evaluator, int32_t file, ByteInput* input, Tokenizer* tokens, uint64_t start,
                            uint64_t limit, ImagePlan* plan);
