/* The unaligned host's files, made here so that each states the shapes it is for. */
#include "alignment_fixtures.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Builds small EPS test files in memory and writes them to the current directory. A maker from the
   table at the end fills a growing byte buffer through the append helpers, and the writer then
   puts that buffer on disk in one go. Pixels come from one formula of position, channel and seed,
   so expected values can be computed again without reading a file. Helpers report nothing to their
   callers: a failed allocation is remembered in the buffer and checked once, before the file is
   opened. */
struct Bytes {
    char* data;
    size_t length;
    size_t capacity;
    /* Set when growing fails and not cleared by the helpers; later appends may still succeed, so
       the contents can have a gap and must not be written. */
    int failed;
};

static void appendBytes(Bytes* out, const void* data, size_t length) {
    if (out->length + length > out->capacity) {
        /* Doubling keeps the number of reallocations low, and adding length makes one step enough
           for any piece: the first 25 header bytes give 0 + 25 + 256 = 281. */
        size_t capacity = out->capacity * 2 + length + 256;
        /* The result goes into a separate pointer because realloc leaves the old block alive on
           failure, and the caller still has to free it. */
        char* grown = realloc(out->data, capacity);
        if (grown == NULL) {
            out->failed = 1;
            return;
        }
        out->data = grown;
        out->capacity = capacity;
    }
    memcpy(out->data + out->length, data, length);
    out->length += length;
}

static void appendText(Bytes* out, const char* text) { appendBytes(out, text, strlen(text)); }

/* Writes the low bytes of value, least significant first, whatever the host's byte order: 9 in two
   bytes becomes 09 00. At most four bytes fit the local array. */
static void appendWord(Bytes* out, uint32_t value, int bytes) {
    uint8_t little[4];
    int i;
    for (i = 0; i < bytes; ++i) little[i] = (uint8_t)(value >> (8 * i));
    appendBytes(out, little, (size_t)bytes);
}

/* Samples that differ along rows, down columns and between channels and files. */
static uint8_t sample(int32_t x, int32_t y, int32_t channel, int32_t seed) {
    /* The sum wraps modulo 256 in the cast; the x * y term keeps rows from being mere shifted
       copies of one another. */
    return (uint8_t)(seed * 37 + y * 29 + x * 7 + channel * 85 + ((x * y) & 0x1F));
}

/* Uses channel 0 and seed 5, a seed that none of the files made here uses. For example, x = 1 and
   y = 1 give 185 + 29 + 7 + 1 = 222. */
uint8_t savedPixel(int32_t x, int32_t y) { return sample(x, y, 0, 5); }

/* One row of packed samples as hexadecimal lines of at most 72 digits. */
static void appendHexRow(Bytes* out, const uint8_t* row, size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    size_t i;
    for (i = 0; i < length; ++i) {
        const char pair[2] = {kDigits[row[i] >> 4], kDigits[row[i] & 15]};
        appendBytes(out, pair, 2);
        /* One test covers both a full line and the row's end, so a row of exactly 36 bytes gets
           one line end, not two. A row of 61 bytes becomes lines of 72 and 50 digits. */
        if (i % 36 == 35 || i + 1 == length) appendText(out, "\r\n");
    }
}

/* The rows of an image of bits per sample and channels interleaved, or with planar each row's planes
 * one after another. */
static void appendHexImage(Bytes* out, int32_t width, int32_t height, int32_t bits, int32_t channels, int planar,
                           int32_t seed) {
    uint8_t row[1024];
    int32_t y, x, c;
    for (y = 0; y < height; ++y) {
        for (c = 0; c < (planar ? channels : 1); ++c) {
            const int32_t perPixel = planar ? 1 : channels;
            /* Rounds up to whole bytes, since every row starts on a byte: 13 samples of 4 bits are
               52 bits and take 7 bytes. The result must stay within the 1024 bytes of row and
               match the string that the PostScript reads a row into. */
            size_t bytes = ((size_t)width * (size_t)(bits * perPixel) + 7) / 8;
            /* Samples are merged in with OR, so the row must start at zero; this also leaves the
               padding bits at its end zero. */
            memset(row, 0, sizeof row);
            for (x = 0; x < width * perPixel; ++x) {
                const int32_t channel = planar ? c : x % channels;
                const unsigned value = (unsigned)sample(x / perPixel, y, channel, seed) >> (8 - bits);
                const int32_t bit = x * bits;
                /* Packs from the high bit down. With 4 bits, sample 0 is shifted by 4 and sample 1
                   by 0 in the same byte. The depth must divide 8, or a sample would straddle two
                   bytes. */
                row[bit / 8] |= (uint8_t)(value << (8 - bits - bit % 8));
            }
            appendHexRow(out, row, bytes);
        }
    }
}

static const char kHeader[] = "%!PS-Adobe-3.0 EPSF-3.0\r\n";

static void definitionsFile(Bytes* out) {
    appendText(out, kHeader);
    appendText(out, "%%BoundingBox: 0 0 61 7\r\n");
    appendText(out, "%%Title: definitions, cut lines, looked-at lines and procedures\r\n");
    /* The carriage return behind each def is a control byte, which makes takeDefinition refuse the
       statement at its look-ahead. */
    appendText(out, "/wide 61 def\r\n/high 7 def\r\n/row 61 string def\r\n");
    appendText(out, "/bd {bind def} bind def\r\n");
    appendText(out, "/hexrow {currentfile row readhexstring pop} bd\r\n");
    /* A definition is taken whole where a printable byte follows its closing word at once. */
    appendText(out, "/halfway 3 def/quarter 2 bd/rowcount 7 def\r\n");
    appendText(out, "gsave 10 20 translate 61 7 scale 0 setgray\r\n");
    appendText(out, "newpath 0 0 moveto 1 1 lineto stroke wide high pop pop\r\n");
    appendText(out, "wide high 8 [wide 0 0 high neg 0 high] {hexrow} image\r\n");
    appendHexImage(out, 61, 7, 8, 1, 0, 1);
    appendText(out, "grestore showpage\r\n%%EOF\r\n");
}

static void manyFirstBytesFile(Bytes* out) {
    appendText(out, kHeader);
    /* These four names and the five below begin with nine different bytes; a new name should keep
       its first byte distinct to preserve that. */
    appendText(out, "/alpha 13 def\r\n/beta 5 def\r\n/delta 4 def\r\n/echo 7 string def\r\n");
    appendText(out, "/foxtrot 1 def\r\n/golf 2 def\r\n/hotel 3 def\r\n/juliet 4 def\r\n/kilo 5 def\r\n");
    appendText(out, "gsave 0 0 translate 13 5 scale 0 setgray newpath closepath\r\n");
    appendText(out, "alpha beta delta [alpha 0 0 beta neg 0 beta] {currentfile echo readhexstring pop} image\r\n");
    appendHexImage(out, 13, 5, 4, 1, 0, 2);
    appendText(out, "showpage\r\n");
}

static void longStatementFile(Bytes* out) {
    int i;
    appendText(out, kHeader);
    appendText(out, "/bits 8 string def\r\n");
    /* Not a definition, too long to be taken whole and longer than the search's windows reach (4936
     * bytes): read by the byte rules, searched, and cut to its first word. */
    for (i = 0; i < 825; ++i) appendText(out, "1 pop ");
    /* Ends the long line: 825 times 6 bytes plus these 7 make 4957 characters before the line end,
       beyond the 4936 named above. */
    appendText(out, "newpath\r\n");
    appendText(out, "61 7 1 [61 0 0 -7 0 7] {currentfile bits readhexstring pop} image\r\n");
    appendHexImage(out, 61, 7, 1, 1, 0, 3);
    appendText(out, "showpage\r\n");
}

static void colourFile(Bytes* out) {
    appendText(out, kHeader);
    appendText(out, "/line 69 string def\r\n");
    /* The first tab already makes takeLine give up, so the double blank and the double tab behind
       it reach the byte rules as well. */
    appendText(out, "gsave\t0 0 translate  23 5 scale\t\t1 setlinewidth\r\n");
    appendText(out, "23 5 8 [23 0 0 -5 0 5] {currentfile line readhexstring pop} false 3 colorimage\r\n");
    /* Interleaved channels make 23 * 3 = 69 bytes a row, the size of the string line, which a
       single procedure fills. */
    appendHexImage(out, 23, 5, 8, 3, 0, 4);
    appendText(out, "grestore showpage\r\n");
}

static void planarFile(Bytes* out) {
    appendText(out, kHeader);
    appendText(out, "/rp 23 string def\r\n/gp 23 string def\r\n/bp 23 string def\r\n");
    appendText(out,
               "23 5 8 [23 0 0 -5 0 5] {currentfile rp readhexstring pop} {currentfile gp readhexstring pop} "
               "{currentfile bp readhexstring pop} true 3 colorimage\r\n");
    /* Each row is written as three runs of 23 bytes, in the order in which the three procedures
       are called for it. */
    appendHexImage(out, 23, 5, 8, 3, 1, 6);
    appendText(out, "showpage\r\n");
}

/* An uncompressed TIFF of one strip, little-endian: the directory at 8, the sample sizes at 122, the
 * samples at 128. */
static void appendTiff(Bytes* out, int32_t width, int32_t height, int32_t channels, int32_t seed) {
    const uint32_t dataAt = 128;
    const uint32_t stripBytes = (uint32_t)(width * height * channels);
    /* Tag, type, count and value of each directory entry, in ascending tag order. Three sample
       sizes need 6 bytes and do not fit the 4-byte value field, so the RGB entry holds their
       offset, 122, instead. */
    const uint32_t entries[9][4] = {
        {256, 4, 1, (uint32_t)width},
        {257, 4, 1, (uint32_t)height},
        {258, 3, (uint32_t)channels, channels == 1 ? 8u : 122u},
        {259, 3, 1, 1},
        {262, 3, 1, channels == 1 ? 1u : 2u},
        {273, 4, 1, dataAt},
        {277, 3, 1, (uint32_t)channels},
        {278, 4, 1, (uint32_t)height},
        {279, 4, 1, stripBytes},
    };
    int32_t i, x, y;
    appendText(out, "II*");
    /* Completes the 16-bit 42 whose low byte is the asterisk. */
    appendWord(out, 0, 1);
    appendWord(out, 8, 4);
    appendWord(out, 9, 2);
    for (i = 0; i < 9; ++i) {
        appendWord(out, entries[i][0], 2);
        appendWord(out, entries[i][1], 2);
        appendWord(out, entries[i][2], 4);
        /* A single short takes the first two bytes of the value field and the next line pads the
           rest, so an entry is 12 bytes either way. The directory thus ends at 8 + 2 + 9 * 12 + 4
           = 122. */
        appendWord(out, entries[i][3], entries[i][1] == 3 && entries[i][2] == 1 ? 2 : 4);
        if (entries[i][1] == 3 && entries[i][2] == 1) appendWord(out, 0, 2);
    }
    appendWord(out, 0, 4);
    /* Written for grey too, where no entry points at them, so that the samples start at 128 for
       both kinds. */
    for (i = 0; i < 3; ++i) appendWord(out, 8, 2);
    for (y = 0; y < height; ++y) {
        for (x = 0; x < width * channels; ++x) {
            const uint8_t value = sample(x / channels, y, x % channels, seed);
            appendBytes(out, &value, 1);
        }
    }
}

/* The 30-byte binary header, a short PostScript section, then the TIFF. */
static void previewFile(Bytes* out, int32_t width, int32_t height, int32_t channels, int32_t seed) {
    static const char kPostScript[] = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 29 9\r\nshowpage\r\n";
    Bytes tiff = {NULL, 0, 0, 0};
    const uint32_t postScriptLength = (uint32_t)strlen(kPostScript);
    /* The TIFF is built first, in a buffer of its own, because the header in front of it states
       its length. */
    appendTiff(&tiff, width, height, channels, seed);
    appendBytes(out, "\xC5\xD0\xD3\xC6", 4);
    appendWord(out, 30, 4);
    appendWord(out, postScriptLength, 4);
    appendWord(out, 0, 4);
    appendWord(out, 0, 4);
    /* The PostScript is 60 bytes long, so the TIFF starts at 90. */
    appendWord(out, 30 + postScriptLength, 4);
    appendWord(out, (uint32_t)tiff.length, 4);
    appendWord(out, 0xFFFF, 2);
    appendText(out, kPostScript);
    /* The writer looks at the outer buffer alone, so a failure in the inner one has to be carried
       over. */
    if (tiff.failed) out->failed = 1;
    if (tiff.data != NULL) appendBytes(out, tiff.data, tiff.length);
    free(tiff.data);
}

static void greyPreviewFile(Bytes* out) { previewFile(out, 29, 9, 1, 7); }
static void rgbPreviewFile(Bytes* out) { previewFile(out, 17, 6, 3, 8); }

/* The count comes from the header and must match the rows here: a missing row would be
   zero-filled, and writeFixtureFiles would call its null maker. */
const FixtureFile kFixtureFiles[kFixtureFileCount] = {
    {"alignment-definitions.eps",
     "definitions taken whole, closed by def and by an end word; lines cut unseen and lines looked at; "
     "procedures through the byte rules; 8-bit grey",
     definitionsFile},
    {"alignment-many-first-bytes.eps",
     "names with more than a few first bytes: lines taken whole unsearched, words cut one by one; 4-bit grey",
     manyFirstBytesFile},
    {"alignment-long-statement.eps",
     "a statement of nearly 5000 bytes: byte rules sixteen at a time, the search cutting sixteen at once; 1-bit",
     longStatementFile},
    {"alignment-colour.eps", "tabs and double blanks through the byte rules; false 3 colorimage", colourFile},
    {"alignment-planar.eps", "separate planes: true 3 colorimage with one procedure a plane", planarFile},
    {"alignment-grey-preview.eps", "binary header with an 8-bit grey TIFF preview, read by the companion",
     greyPreviewFile},
    {"alignment-rgb-preview.eps", "binary header with an RGB TIFF preview, read by the companion", rgbPreviewFile},
};

static int writeFile(const char* name, const Bytes* bytes) {
    FILE* file;
    int written;
    if (bytes->failed) return 0;
    /* Binary mode keeps the line ends and the TIFF bytes as they were built on hosts that
       translate text. */
    file = fopen(name, "wb");
    if (file == NULL) return 0;
    written = fwrite(bytes->data, 1, bytes->length, file) == bytes->length;
    /* fclose comes first so that the file is closed even after a short write, and because buffered
       data may fail only when it is flushed there. */
    return fclose(file) == 0 && written;
}

/* Goes on after a failure, so the other files are still attempted; returns 1 only if all were
   written. */
int writeFixtureFiles(void) {
    size_t i;
    int ok = 1;
    for (i = 0; i < kFixtureFileCount; ++i) {
        Bytes bytes = {NULL, 0, 0, 0};
        kFixtureFiles[i].make(&bytes);
        if (!writeFile(kFixtureFiles[i].name, &bytes)) ok = 0;
        free(bytes.data);
    }
    return ok;
}

void removeFixtureFiles(void) {
    size_t i;
    /* The result is ignored, so files that were not created do no harm here. */
    for (i = 0; i < kFixtureFileCount; ++i) remove(kFixtureFiles[i].name);
}
