// The block-reading statement reader, on its fast paths, against the plain rules read byte by byte:
// the same result, the same 5000 buffer bytes and the same file position after every call, on the
// reading path's fixtures and on thousands of random files, also when reads fail part-way through a
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"
#include "psread/statement_reader.h"
#include "psread/statement_step.h"
#include "tests/equivalence/byte_reader_reference.h"
#include "tests/equivalence/limited_reads.h"
#include "tests/support/eps_files.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace {

// Reads the whole file with both readers side by side; the first difference fails the test.
void expectSameStatements(const std::string& bytes, const char* endWord, int64_t limit, const std::string& name,
                          bool failsWhole = false) {
    TempFile file;
    writeFileBytes(file.path(), bytes);
    const KernelSnapshot before;
    const int32_t reference = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    const int32_t blocks = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    ASSERT_GE(reference, 0);
    ASSERT_GE(blocks, 0);
    LimitedReads::controls().failFrom = limit;
    LimitedReads::controls().failsWhole = failsWhole;
    std::vector<char> expectedText(kStatementBufferSize, 'P');
    std::vector<char> text(kStatementBufferSize, 'P');
    std::strcpy(expectedText.data(), "former");
    std::strcpy(text.data(), "former");
    // Every call that returns consumes at least one byte, except at the end of what can be read.
    for (size_t call = 0; call <= bytes.size() + 1; ++call) {
        const int32_t expected = readStatementByteByByte(reference, expectedText.data(), endWord);
        const int32_t got = readStatement(blocks, text.data(), endWord);
        const std::string where = name + ", end word \"" + endWord + "\", read limit " + std::to_string(limit) +
                                  (failsWhole ? " failing whole" : "") + ", call " + std::to_string(call);
        ASSERT_EQ(got, expected) << where;
        ASSERT_EQ(text, expectedText) << where;
        const int32_t expectedPosition = positionOf(reference);
        ASSERT_EQ(positionOf(blocks), expectedPosition) << where;
        if (expected == -1 && (expectedPosition >= int32_t(bytes.size()) || expectedPosition == limit)) break;
    }
    LimitedReads::controls().failFrom = -1;
    LimitedReads::controls().failsWhole = false;
    KernelClose(reference);
    KernelClose(blocks);
    // The test's read hook stays in place here; the tests check the hooks once it is gone.
    EXPECT_EQ(KernelTestLiveBlocks(), before.blocks) << name;
    EXPECT_EQ(KernelTestOpenHandles(), before.handles) << name;
}

const char* const kEndWords[] = {"", "bd", "d", "def", "ef", "x", "longendword"};

// The reading path's own layouts and the reader's edge cases.
std::vector<std::pair<std::string, std::string>> fixtureFiles() {
    const std::string dopic =
        "/dopic {\r\ngsave\r\nwidth height 8\r\n[width 0 0 height neg 0 height]\r\n"
        "{currentfile picstr readhexstring pop}\r\nimage\r\ngrestore\r\n} def\r\n";
    return {
        {"writer layout", writerLayoutEps(61, 7, randomRows(61, 7, 1))},
        {"writer layout, rows of 60", writerLayoutEps(60, 3, randomRows(60, 3, 2))},
        {"image call", imageCallEps(7, 5, 8, "00 7F\r\nFF", "image")},
        {"colour image call", imageCallEps(3, 2, 8, "aabbcc\r\n", "false 3 colorimage")},
        {"header and lines", epsWithLines({"/w 10 def", "/h 20 def", "/bd {bind def} bind def", "/s /show bd",
                                           "/w /x /y bd", "w h 8 [w 0 0 h 0 0] {x} image"})},
        {"procedure over lines", dopic},
        {"numbers run on", "123 456\r\n789 image\r\n"},
        {"two definitions on a line", "/a 1 def /b 2 def\r\n/a 1 def\t% c\r\n/a 1 defx\r\n/mydef 5 def\r\n"},
        {"slashes", "/a 1/2 def\r\n%%Title: /tmp/x.eps\r\n/a 1 def\r\n//name 1 def\r\n/z 2 def\r\nq\r\n"},
        {"bodies", "/a {\r\n b 2 def\r\n} def\r\n/a {\r\n /b 2 def\r\n} def\r\n/\r\nabc def\r\n"},
        {"lone carriage return", "abc\rx\r\n/a\rb def\r\n"},
        {"end of file in the look-ahead", "/x 5 def"},
        {"blanks, tabs and empty lines", "\tab c\n\r\n\n{}\r\n  \r\nabc\ndef\n"},
        {"4998 letters", std::string(4998, 'q') + "\r\nok\r\n"},
        {"4999 letters", std::string(4999, 'q') + "\r\nok\r\n"},
        {"definition of 4999 characters", "/" + std::string(4994, 'q') + " def /b\r\n"},
        {"blank and slash past the limit", "/" + std::string(4996, 'q') + " /" + "x def\r\n"},
    };
}

TEST(StatementReaderEquivalence, SameOnTheFixtures) {
    {
        const LimitedReads reads;
        for (const auto& [name, bytes] : fixtureFiles()) {
            for (const char* endWord : kEndWords) {
                expectSameStatements(bytes, endWord, -1, name);
                // The same file failing its reads a little after the start and in its last bytes.
                expectSameStatements(bytes, endWord, int64_t(bytes.size() / 3), name);
                expectSameStatements(bytes, endWord, int64_t(bytes.size()) - 1, name);
                // A block read across the failure brings nothing, though the bytes in front could be read.
                expectSameStatements(bytes, endWord, int64_t(bytes.size()) - 1, name, true);
            }
        }
    }
    EXPECT_EQ(KernelTestHooksAreDefault(), 1);
}

// Reads the whole file byte by byte and through a source that keeps its read-ahead, on the given path:
// the same results, 5000 buffer bytes and lengths after every statement, the same position once the
// source is closed.
void expectSameThroughTheSource(const std::string& bytes, const char* endWord, VectorPath path,
                                const std::string& name) {
    TempFile file;
    writeFileBytes(file.path(), bytes);
    const int32_t reference = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    const int32_t blocks = KernelOpen(file.c_str(), kOpenBinary, kPermissionRead);
    ASSERT_GE(reference, 0);
    ASSERT_GE(blocks, 0);
    std::vector<uint8_t> readAhead(8192);
    StatementSource source;
    openStatementSource(&source, blocks, readAhead.data(), uint32_t(readAhead.size()));
    // Full blocks from the first read on, so that the span holds every statement of a short file whole.
    source.blockSize = source.capacity;
    std::vector<char> expectedText(kStatementBufferSize, 'P');
    std::vector<char> text(kStatementBufferSize, 'P');
    for (size_t call = 0; call <= bytes.size() + 1; ++call) {
        const int32_t expected = readStatementByteByByte(reference, expectedText.data(), endWord);
        int32_t length = -1;
        const int32_t got = readStatementFrom(&source, text.data(), endWord, path, &length);
        const std::string where = name + ", end word \"" + endWord + "\", path " + std::to_string(int(path)) +
                                  ", call " + std::to_string(call);
        ASSERT_EQ(got, expected) << where;
        ASSERT_EQ(text, expectedText) << where;
        if (expected != 1) break;
        ASSERT_EQ(length, int32_t(std::strlen(text.data()))) << where;
    }
    closeStatementSource(&source);
    EXPECT_EQ(positionOf(blocks), positionOf(reference)) << name;
    KernelClose(reference);
    KernelClose(blocks);
}

// Statements at the edges of the two shapes the reader takes whole (a line of plain bytes and single
// blanks, a definition of them followed by a printable byte), each with a word W grown a byte at a time
// so that every byte of the shape falls at every place of a block of sixteen and past the first blocks,
// read on their own and through a source that keeps its read-ahead in full blocks.
TEST(StatementReaderEquivalence, SameAtTheEdgesOfWholeStatements) {
    static const char* const kShapes[] = {
        "W 10 moveto\r\n",
        " W x\r\n",
        "\tW x\n",
        "  W x\r\n",
        "W  x\r\n",
        "W\tx\r\n",
        "W x \r\n",
        "W x\rx\r\n",
        "W x\r",
        "W {x} y\r\n",
        "W x}\r\n",
        "12 34\r\n56 W\r\n",
        "12 W\n\n",
        "\r\nW x\r\n",
        "W \x80\x1f\x7f \xff x\r\n",
        "\x01W x\r\n",
        "W \x01 \x0c x\r\n",
        "/\x01W def ",
        "/W \x0b def ",
        "/W 12 def ",
        "/W 12 def\r\n",
        "/W 12 def\x80 x def ",
        "/W 12 def\x1f x def ",
        "/ W def ",
        "/\tW def ",
        "/  W def ",
        "/1W def ",
        "/W  1 def ",
        "/W\t1 def ",
        "/W 1 d ef def/",
        "/W x bd ",
        "/W x d /",
        "/W /x def def ",
        "/Wdef ",
        "/x W def ",
        "/d W ",
        "/bd W ",
        "/W 1 def{",
        "/W {1} def ",
    };
    const LimitedReads reads;
    for (const char* shape : kShapes) {
        for (size_t grown = 0; grown <= 40; ++grown) {
            std::string bytes;
            for (const char* c = shape; *c != '\0'; ++c) {
                bytes += *c == 'W' ? std::string(grown, 'q') : std::string(1, *c);
            }
            bytes += bytes + "last line\r\n";
            // Without a slash no definition opens, and the end word cannot matter.
            const size_t endWords = std::strchr(shape, '/') == nullptr ? 1 : sizeof kEndWords / sizeof kEndWords[0];
            for (size_t i = 0; i < endWords; ++i) {
                expectSameStatements(bytes, kEndWords[i], -1, "shape " + bytes);
                expectSameThroughTheSource(bytes, kEndWords[i], widestVectorPath(), "shape " + bytes);
            }
            if (HasFatalFailure()) return;
        }
    }
}

// Random mixes of the bytes and words the rules treat apart.
std::string randomFile(std::mt19937& random) {
    static const char* const kPieces[] = {"a",
                                          "Q",
                                          "z",
                                          "0",
                                          "7",
                                          " ",
                                          "  ",
                                          "\t",
                                          "\r\n",
                                          "\r\n",
                                          "\n",
                                          "\r",
                                          "/",
                                          "/",
                                          "//",
                                          "{",
                                          "}",
                                          "def",
                                          " def",
                                          "def\r\n",
                                          "bd",
                                          " bd",
                                          "x",
                                          "%",
                                          "/1",
                                          "image",
                                          "\x80",
                                          "\xff",
                                          "\x1f",
                                          "\x7f",
                                          std::string(1, '\0').c_str()};
    std::string file;
    const size_t pieces = random() % 400;
    for (size_t i = 0; i < pieces; ++i) {
        const uint32_t dice = random() % 1000;
        if (dice < 4) {
            // A long line, around the statement limit.
            file += std::string(4990 + random() % 20, char('a' + random() % 26));
        } else if (dice < 30) {
            file += char(0x80 + random() % 128);
        } else if (dice < 40) {
            file += '\0';
        } else {
            file += kPieces[random() % (sizeof kPieces / sizeof kPieces[0] - 1)];
        }
    }
    return file;
}

TEST(StatementReaderEquivalence, SameOnRandomFiles) {
    {
        const LimitedReads reads;
        std::mt19937 random(23);
        for (int trial = 0; trial < 3000; ++trial) {
            const std::string bytes = randomFile(random);
            const char* endWord = kEndWords[random() % 7];
            // One file in four fails its reads from a random position on.
            const int64_t limit = trial % 4 == 3 && !bytes.empty() ? int64_t(random() % bytes.size()) : -1;
            expectSameStatements(bytes, endWord, limit, "random file " + std::to_string(trial));
            if (HasFatalFailure()) break;
        }
    }
    EXPECT_EQ(KernelTestHooksAreDefault(), 1);
}

// Lines of words with single blanks and tabs between them, which the reader takes many bytes at a
// time: runs that cross the block ends and the statement limit, with bytes that may close a definition.
std::string randomWordLines(std::mt19937& random) {
    static const char* const kWords[] = {"10", "moveto", "x",  "lineto", "stroke", "de", "def",
                                         "bd", "b",      "d",  "e",      "f",      "ef", "\x80\xe9",
                                         "Q",  "7",      "/x", "{",      "}",      "%",  "xy"};
    std::string file;
    const size_t lines = random() % 60;
    for (size_t line = 0; line < lines; ++line) {
        if (random() % 40 == 0) file += std::string(4960 + random() % 40, 'w');
        const size_t words = random() % 30;
        for (size_t i = 0; i < words; ++i) {
            const uint32_t gap = random() % 20;
            file += gap == 0 ? "\t" : gap == 1 ? "  " : gap == 2 ? "" : " ";
            file += kWords[random() % (sizeof kWords / sizeof kWords[0])];
        }
        file += random() % 5 == 0 ? "\n" : "\r\n";
    }
    return file;
}

TEST(StatementReaderEquivalence, SameOnLinesOfWords) {
    {
        const LimitedReads reads;
        std::mt19937 random(57);
        for (int trial = 0; trial < 1500; ++trial) {
            const std::string bytes = randomWordLines(random);
            const char* endWord = kEndWords[random() % 7];
            const int64_t limit = trial % 4 == 3 && !bytes.empty() ? int64_t(random() % bytes.size()) : -1;
            expectSameStatements(bytes, endWord, limit, "lines of words " + std::to_string(trial));
            if (HasFatalFailure()) break;
        }
    }
    EXPECT_EQ(KernelTestHooksAreDefault(), 1);
}

// The statements of bytes as the step makes them, fed spans of at most span bytes (0: all that is left)
// on the given path: each statement's result, its 5000 buffer bytes and the bytes it used up, until
// the input gives out.
struct Stepped {
    std::vector<int32_t> results;
    std::vector<std::vector<char>> texts;
    std::vector<size_t> positions;
};

Stepped stepThrough(const std::string& bytes, const char* endWord, VectorPath path, std::mt19937* spans) {
    Stepped out;
    std::vector<char> text(kStatementBufferSize, 'P');
    std::strcpy(text.data(), "former");
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t position = 0;
    for (;;) {
        StatementState state;
        beginStatement(&state, endWord);
        StatementEnd end = StatementEnd::NeedsMore;
        while (end == StatementEnd::NeedsMore && position < bytes.size()) {
            size_t count = bytes.size() - position;
            if (spans != nullptr) count = std::min<size_t>(count, 1 + (*spans)() % 40);
            const StatementStep step = stepStatement(&state, text.data(), data + position, uint32_t(count), path);
            EXPECT_LE(step.used, count);
            if (step.end == StatementEnd::NeedsMore) {
                EXPECT_EQ(step.used, count);
            }
            position += step.used;
            end = step.end;
        }
        out.results.push_back(end == StatementEnd::Ended ? 1 : -1);
        out.texts.push_back(text);
        out.positions.push_back(position);
        if (end != StatementEnd::Ended && position >= bytes.size()) return out;
    }
}

// The step over memory: the fast paths in short random spans give what the plain rules give over the
// whole input at once, so a statement carries across spans wherever they split it.
TEST(StatementReaderEquivalence, TheStepGivesTheSameOverAnySplit) {
    std::mt19937 random(71);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::string bytes = trial % 2 == 0 ? randomFile(random) : randomWordLines(random);
        const char* endWord = kEndWords[random() % 7];
        const Stepped plain = stepThrough(bytes, endWord, VectorPath::Scalar, nullptr);
        for (const VectorPath path : {VectorPath::Scalar, widestVectorPath()}) {
            const Stepped split = stepThrough(bytes, endWord, path, &random);
            const std::string where = "trial " + std::to_string(trial) + ", path " + std::to_string(int(path));
            ASSERT_EQ(split.results, plain.results) << where;
            ASSERT_EQ(split.positions, plain.positions) << where;
            ASSERT_TRUE(split.texts == plain.texts) << where;
        }
    }
}

}  // namespace
