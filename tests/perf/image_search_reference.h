// The image search as first written, word by word through pickWord, kept to check the faster search.
#pragma once

#include "psread/image_search.h"

ImageSearch searchImageCallByWords(char* text, const DefinitionTable* table, ImageCall* call);
