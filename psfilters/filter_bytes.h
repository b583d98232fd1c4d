// Byte classes the text filters share: PostScript's white-space characters, which every text filter skips.
#pragma once

#include <cstdint>

constexpr bool isPostScriptBlank(uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' || byte == '\0';
}
