/* The files the unaligned host reads: text EPS files whose statements take each fast way of the
 * statement reader and the image search, a planar file, and binary-header files with a TIFF preview
 * (read through the companion). Plain C99. */
#ifndef ZP_TESTS_ALIGNMENT_FIXTURES_H
#define ZP_TESTS_ALIGNMENT_FIXTURES_H

#include <stddef.h>
#include <stdint.h>

typedef struct Bytes Bytes;

typedef struct FixtureFile {
    const char* name; /* the file's name in the working folder */
    const char* what; /* the shapes it takes */
    void (*make)(Bytes* out);
} FixtureFile;

enum { kFixtureFileCount = 7 };
extern const FixtureFile kFixtureFiles[kFixtureFileCount];

/* Writes every fixture file into the working folder; 0 when one could not be written. */
int writeFixtureFiles(void);
void removeFixtureFiles(void);

/* The 8-bit grey image the host saves: rows that differ from each other and from their neighbours. */
enum { kSavedWidth = 307, kSavedHeight = 13 };
uint8_t savedPixel(int32_t x, int32_t y);

#endif
