// readStatement: byte rules, closings, look-ahead, limits and the file position after each statement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"
#include "psread/statement_reader.h"
#include "tests/support/kernel_checks.h"
#include "tests/support/opened_files.h"
#include "tests/support/test_files.h"

namespace {

constexpr int32_t kAnyPosition = -1;
constexpr size_t kGuardBytes = 16;
constexpr uint8_t kGuard = 0x55;

// A statement buffer with guard bytes behind it, so that a write past its end shows.
struct GuardedBuffer {
    std::vector<char> bytes = std::vector<char>(kStatementBufferSize + kGuardBytes, char(kGuard));
    explicit GuardedBuffer(const char* former) { std::strcpy(bytes.data(), former); }
    char* text() { return bytes.data(); }
    bool guardIntact() const {
        for (size_t i = kStatementBufferSize; i < bytes.size(); ++i) {
            if (uint8_t(bytes[i]) != kGuard) return false;
        }
        return true;
    }
};

struct ReaderCase {
    const char* name;
    std::string file;
    const char* endWord;
    int32_t result;
    std::string text;
    int32_t position;      // after the call, or kAnyPosition
    const char* nextText;  // what a second call stores, or null
};

std::string letters(size_t count) { return std::string(count, 'q'); }

const std::string kDopicFile =
    "/dopic {\r\ngsave\r\nwidth height 8\r\n[width 0 0 height neg 0 height]\r\n"
    "{currentfile picstr readhexstring pop}\r\nimage\r\ngrestore\r\n} def\r\n";

const ReaderCase kReaderCases[] = {
    {"definition line", "/width 100 def\r\n", "", 1, "/width 100 def", 16, nullptr},
    {"procedure over lines", kDopicFile, "", 1,
     "/dopic gsave width height 8 [width 0 0 height neg 0 height] currentfile picstr readhexstring pop image "
     "grestore def",
     int32_t(kDopicFile.size()), nullptr},
    {"line without letters runs on", "123 456\r\n789 image\r\n", "", 1, "123 456789 image", 20, nullptr},
    {"second definition on the line", "/a 1 def /b 2 def\r\n", "", 1, "/a 1 def", 8, " /b 2 def"},
    {"tab after a closed definition", "/a 1 def\t% c\r\n", "", 1, "/a 1 def % c", 14, nullptr},
    {"closing def inside a word", "/a 1 defx\r\n", "", 1, "/a 1 def", 8, "x"},
    {"name ending in def closes", "/mydef 5 def\r\n", "", 1, "/mydef", 6, " 5 def"},
    {"slash before a digit opens nothing", "/a 1/2 def\r\n", "", 1, "/a 1/2 def", 12, nullptr},
    {"slashes of a comment stay open", "%%Title: /tmp/x.eps\r\n/a 1 def\r\n/b 2 def\r\nq\r\n", "", -1,
     "%%Title: /tmp/x.eps /a 1 def /b 2 def q", kAnyPosition, nullptr},
    {"double slash stores one", "//name 1 def\r\n/z 2 def\r\nok\r\n", "", -1, "/name 1 def /z 2 def ok", kAnyPosition,
     nullptr},
    {"bare def in a body does not count", "/a {\r\n b 2 def\r\n} def\r\n", "", 1, "/a b 2 def def", 23, nullptr},
    {"inner definition balanced", "/a {\r\n /b 2 def\r\n} def\r\n", "", 1, "/a /b 2 def def", 24, nullptr},
    {"blank pending at length 0", "/\r\nabc def\r\n", "", 1, "/a bc def", 12, nullptr},
    {"lone carriage return", "abc\rx", "", -1, "abc", 5, nullptr},
    {"end of file in the look-ahead", "/x 5 def", "", -1, "/x 5 def", 8, nullptr},
    {"leading tab is stored", "\tab c\n", "", 1, "\tab c", 6, nullptr},
    {"lone line feeds end lines", "abc\ndef\n", "", 1, "abc", 4, "def"},
    {"carriage return in a definition without line feed", "/a\rb def\r\n", "", -1, "/a", 4, nullptr},
    {"empty file keeps the buffer", "", "", -1, "former", kAnyPosition, nullptr},
    {"line ends and braces store nothing", "\r\n\n{}\r\n", "", -1, "former", kAnyPosition, nullptr},
    {"blank at the start is stored", "\r\n  \r\n", "", -1, " ", kAnyPosition, nullptr},
    {"4998 letters", letters(4998) + "\r\n", "", 1, letters(4998), 5000, nullptr},
    {"4999 letters", letters(4999) + "\r\n", "", -1, letters(4999), 5000, nullptr},
    {"definition of 4999 characters", "/" + letters(4994) + " def /b\r\n", "", 1, "/" + letters(4994) + " def", 4999,
     nullptr},
    {"blank and slash past the limit", "/" + letters(4996) + " /b def\r\n", "", -1, "/" + letters(4996), kAnyPosition,
     nullptr},
    {"end word closes", "/x 5 bd\r\n", "bd", 1, "/x 5 bd", 9, nullptr},
    {"end word after two blanks closes both", "/s /show bd\r\nq\r\n", "bd", 1, "/s /show bd", 13, "q"},
    {"end word after three blanks closes one", "/w /x /y bd\r\nq def def\r\n", "bd", 1, "/w /x /y bd q def def", 24,
     nullptr},
    {"end word as a text ending", "/pics width string def\r\n", "s", 1, "/pics", 5, " width string def"},
    {"end word ending a name", "/bd 1 def\r\n", "bd", 1, "/bd", 3, " 1 def"},
    {"high byte after def continues", "/a 1 def\x80x\r\n", "", 1, "/a 1 def\x80x", 12, nullptr},
    // Inside braces "def" closes only for a slash read after the first character; the end word only at brace
    // depth 0; two inserted blanks close every open slash; "def" is tried before the end word.
    {"brace depth below zero with the only slash first never closes", "/a } def\r\nq def\r\n", "", -1, "/a def q def",
     17, nullptr},
    {"def in braces closes for a later slash", "x /p {1 def} def\r\n", "", 1, "x /p 1 def", 11, " def"},
    {"end word waits for brace depth 0", "x /p {1 bd} bd\r\n", "bd", 1, "x /p 1 bd bd", 16, nullptr},
    {"two inserted blanks close three slashes", "//a /b bd\r\nq\r\n", "bd", 1, "/a /b bd", 11, "q"},
    {"lone line feed in a definition gives a blank", "/a\n1 def\nz\n", "", 1, "/a 1 def", 9, "z"},
    {"def tried before the end word", "//a 1 def\r\nq def\r\n", "ef", 1, "/a 1 def q def", 18, nullptr},
    // The byte after the closing is taken as signed: below 0x20, and 0x80 to 0xFF, continue the statement
    // with that very byte; anything else is left unread for the next statement.
    {"control byte continues", "/a 1 def\x1Fz\r\n", "", 1, "/a 1 def\x1Fz", 12, nullptr},
    {"0xFF continues", "/a 1 def\xFFz\r\n", "", 1, "/a 1 def\xFFz", 12, nullptr},
    {"0x7F stays for the next statement", "/a 1 def\x7Fz\r\n", "", 1, "/a 1 def", 8, "\x7Fz"},
    {"line feed after the closing ends after it", "/a 1 def\nz\n", "", 1, "/a 1 def", 9, "z"},
    // The blank and the slash stored in front of a byte count towards the 4999 characters; a byte that
    // would carry the text past them is consumed and ends the call, leaving the text as it was.
    {"blank and byte past the limit", letters(4998) + " x\r\n", "", -1, letters(4998), 5000, nullptr},
    {"blank, slash and byte just fit", letters(4996) + " /x", "", -1, letters(4996) + " /x", 4999, nullptr},
    {"blank, slash and byte one past", letters(4997) + " /x", "", -1, letters(4997), 5000, nullptr},
    {"slash and byte just fit", letters(4997) + "/x", "", -1, letters(4997) + "/x", 4999, nullptr},
    // Where each way of failing leaves the file: every byte read so far is consumed.
    {"end of file in a statement", "abc", "", -1, "abc", 3, nullptr},
    {"end of file after a carriage return", "abc\r", "", -1, "abc", 4, nullptr},
    {"end of file after a carriage return in a definition", "/a\r", "", -1, "/a", 3, nullptr},
    {"end of file after a line without letters", "12 34\r\n", "", -1, "12 34", 7, nullptr},
};

TEST(StatementReader, ReadsEachCase) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        writeFileBytes(file.path(), c.file);
        const KernelSnapshot before;
        {
            KernelFile input(file.path());
            ASSERT_GE(input.handle(), 0);
            GuardedBuffer buffer("former");
            EXPECT_EQ(readStatement(input.handle(), buffer.text(), c.endWord), c.result);
            EXPECT_EQ(std::string(buffer.text()), c.text);
            if (c.position != kAnyPosition) {
                EXPECT_EQ(input.position(), c.position);
            }
            if (c.nextText != nullptr) {
                readStatement(input.handle(), buffer.text(), c.endWord);
                EXPECT_EQ(std::string(buffer.text()), c.nextText);
            }
            EXPECT_TRUE(buffer.guardIntact());
        }
        expectNothingHeld(before, c.name);
    }
}

// Statement after statement, each call starting afresh and leaving the position on the next one.
TEST(StatementReader, ReadsAFileInSequence) {
    TempFile file;
    writeFileBytes(file.path(), "%!PS\r\n/w 1 def /h 2 def\r\n100 50 8 image\r\n00FF\r\n");
    KernelFile input(file.path());
    GuardedBuffer buffer("");
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"%!PS", 6}, {"/w 1 def", 14}, {" /h 2 def", 25}, {"100 50 8 image", 41}};
    for (const auto& [text, position] : expected) {
        EXPECT_EQ(readStatement(input.handle(), buffer.text(), ""), 1) << text;
        EXPECT_EQ(std::string(buffer.text()), text);
        EXPECT_EQ(input.position(), position) << text;
    }
}

// Each call starts at the handle's current position, whatever moved it since the last call.
TEST(StatementReader, ReadsFromWhereverTheHandleWasMoved) {
    const std::string text = "one\r\n/two 2 def\r\nthree\r\nfour\r\n";
    const OpenedBytes file(text);
    std::vector<char> buffer(kStatementBufferSize, '\0');
    const struct {
        int32_t seekTo;  // -1: leave the position alone
        const char* statement;
        size_t positionAfter;
    } steps[] = {
        {-1, "one", 5},         {int32_t(text.find("three")), "three", 24}, {0, "one", 5},
        {-1, "/two 2 def", 17}, {int32_t(text.find("wo")), "wo 2 def", 17}, {-1, "three", 24},
    };
    for (const auto& step : steps) {
        if (step.seekTo >= 0) KernelSeek(file.handle(), step.seekTo, kSeekFromStart);
        EXPECT_EQ(readStatement(file.handle(), buffer.data(), ""), 1) << step.statement;
        EXPECT_EQ(std::string(buffer.data()), step.statement);
        EXPECT_EQ(file.position(), int32_t(step.positionAfter)) << step.statement;
    }
}

// A long file of short statements, some closed by "def" in mid-line: every call leaves the position
// exactly after the bytes it consumed, wherever the file's blocks fall.
TEST(StatementReader, KeepsExactPositionsThroughALongFile) {
    struct Expected {
        std::string text;
        size_t position;
    };
    std::string file;
    std::vector<Expected> expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        if (i % 3 == 0) {
            const std::string first = "/a" + n + " " + n + " def";
            expected.push_back({first, file.size() + first.size()});
            file += first + " /b" + n + " 1 def\r\n";
            expected.push_back({" /b" + n + " 1 def", file.size()});
        } else {
            file += "word" + n + " x\r\n";
            expected.push_back({"word" + n + " x", file.size()});
        }
    }
    const OpenedBytes input(file);
    std::vector<char> buffer(kStatementBufferSize, '\0');
    for (const Expected& e : expected) {
        ASSERT_EQ(readStatement(input.handle(), buffer.data(), ""), 1) << e.text;
        ASSERT_EQ(std::string(buffer.data()), e.text);
        ASSERT_EQ(input.position(), int32_t(e.position)) << e.text;
    }
    EXPECT_EQ(readStatement(input.handle(), buffer.data(), ""), -1);
}

}  // namespace
