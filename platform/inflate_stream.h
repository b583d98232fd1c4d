// zlib's inflate behind a small interface of the module's own, with zlib's memory through the kernel:
// the system's zlib natively, zlib linked in statically on Windows.
#pragma once

#include <cstdint>

struct InflateStream;

enum class InflateStatus : uint8_t { More, End, Damaged, NoMemory };

// ResultSuccess or ResultNoMemory; a zlib stream (RFC 1950) is expected, as PostScript's FlateDecode has.
int32_t openInflateStream(InflateStream** stream);
// Inflates from in into out, saying how much of each it used; End once the stream's check is read (no
// byte after it is used). outSize may be 0, to take what follows the last byte without giving one.
InflateStatus inflateSome(InflateStream* stream, const uint8_t* in, uint32_t inSize, uint32_t* used, uint8_t* out,
                          uint32_t outSize, uint32_t* produced);
void closeInflateStream(InflateStream* stream);
