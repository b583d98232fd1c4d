// What the image call's data procedures do with the samples that follow the call, as far as the loader
// must know before it decodes: whether they are plain hexadecimal at all, and whether the colour
// components come interleaved from one procedure or as separate planes, one procedure each.
#pragma once

#include <cstdint>

#include "psread/definition_table.h"

struct ImageDataForm {
    // The data pass through a decode filter or the binary readstring, or separate planes whose
    // procedures do not come down to one hexadecimal string of a known length: not decodable here.
    bool undecodable;
    // 1: one source, components interleaved. 3 or 4: one source per component, taking turns.
    int32_t sources;
    // For separate planes: the bytes each procedure reads per call, the same for every source.
    uint32_t unitBytes;
};

constexpr ImageDataForm kPlainHexData = {false, 1, 0};

// Examines the image call. statement is the statement that made the call, as the file gave it;
// callText is what the image search left of it (or of the body it entered): the call's operands and
// procedures, ending in the call word; siteLength is where the search first entered a body in the
// statement (0: none); components is the call's count. Only the call's data source is examined, and
// the definitions it reaches; names are followed through table.
ImageDataForm examineImageData(const char* statement, int32_t siteLength, const char* callText, int32_t components,
                               const DefinitionTable* table);
