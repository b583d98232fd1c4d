// readStatement against its byte rules: which closing applies inside and outside braces, the end word's
// blank count, the byte looked at after a closing, the inserted blank and slash at the length limit, and
// where the file position stands after every kind of result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/kernel_services.h"
#include "psread/reading_limits.h"
#include "psread/statement_reader.h"
#include "tests/support/eps_fixtures.h"
#include "tests/support/kernel_checks.h"

namespace {

constexpr char kGuard = 0x55;

struct StatementCase {
    const char* name;
    std::string file;
    const char* endWord;
    int32_t result;
    std::string text;
    size_t position;       // the file position after the call
    const char* nextText;  // what a second call stores, or null
};

// Runs one case on a statement buffer with guard bytes behind it.
void expectStatement(const StatementCase& c) {
    SCOPED_TRACE(c.name);
    const KernelSnapshot before;
    {
        const OpenedBytes file(c.file);
        ASSERT_GE(file.handle(), 0);
        std::vector<char> buffer(kStatementBufferSize + 16, kGuard);
        buffer[0] = '\0';
        EXPECT_EQ(readStatement(file.handle(), buffer.data(), c.endWord), c.result);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(file.position(), int32_t(c.position));
        if (c.nextText != nullptr) {
            readStatement(file.handle(), buffer.data(), c.endWord);
            EXPECT_EQ(std::string(buffer.data()), c.nextText);
        }
        for (size_t i = kStatementBufferSize; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], kGuard) << "written past the buffer at " << i;
        }
    }
    expectNothingHeld(before, c.name);
}

std::string letters(size_t count) { return std::string(count, 'q'); }

// Inside braces "def" closes only for a slash read after the first character; the end word only at brace
// depth 0; two inserted blanks close every open slash; "def" is tried before the end word.
const StatementCase kClosingCases[] = {
    {"brace depth below zero with the only slash first never closes", "/a } def\r\nq def\r\n", "", -1,
     "/a def q def", 17, nullptr},
    {"def in braces closes for a later slash", "x /p {1 def} def\r\n", "", 1, "x /p 1 def", 11, " def"},
    {"end word waits for brace depth 0", "x /p {1 bd} bd\r\n", "bd", 1, "x /p 1 bd bd", 16, nullptr},
    {"two inserted blanks close three slashes", "//a /b bd\r\nq\r\n", "bd", 1, "/a /b bd", 11, "q"},
    {"lone line feed in a definition gives a blank", "/a\n1 def\nz\n", "", 1, "/a 1 def", 9, "z"},
    {"def tried before the end word", "//a 1 def\r\nq def\r\n", "ef", 1, "/a 1 def q def", 18, nullptr},
};

TEST(AuditStatementReader, ClosesDefinitionsByTheirRules) {
    for (const StatementCase& c : kClosingCases) expectStatement(c);
}

// The byte after the closing is taken as signed: below 0x20, and 0x80 to 0xFF, continue the statement
// with that very byte; anything else is left unread for the next statement.
const StatementCase kLookAheadCases[] = {
    {"control byte continues", "/a 1 def\x1Fz\r\n", "", 1, "/a 1 def\x1Fz", 12, nullptr},
    {"0xFF continues", "/a 1 def\xFFz\r\n", "", 1, "/a 1 def\xFFz", 12, nullptr},
    {"0x7F stays for the next statement", "/a 1 def\x7Fz\r\n", "", 1, "/a 1 def", 8, "\x7Fz"},
    {"line feed after the closing ends after it", "/a 1 def\nz\n", "", 1, "/a 1 def", 9, "z"},
};

TEST(AuditStatementReader, LooksOneByteAheadAfterAClosing) {
    for (const StatementCase& c : kLookAheadCases) expectStatement(c);
}

// The blank and the slash stored in front of a byte count towards the 4999 characters; a byte that
// would carry the text past them is consumed and ends the call, leaving the text as it was.
const StatementCase kLimitCases[] = {
    {"blank and byte past the limit", letters(4998) + " x\r\n", "", -1, letters(4998), 5000, nullptr},
    {"blank, slash and byte just fit", letters(4996) + " /x", "", -1, letters(4996) + " /x", 4999, nullptr},
    {"blank, slash and byte one past", letters(4997) + " /x", "", -1, letters(4997), 5000, nullptr},
    {"slash and byte just fit", letters(4997) + "/x", "", -1, letters(4997) + "/x", 4999, nullptr},
};

TEST(AuditStatementReader, CountsInsertedBytesAgainstTheLimit) {
    for (const StatementCase& c : kLimitCases) expectStatement(c);
}

// Where each way of failing leaves the file: every byte read so far is consumed.
const StatementCase kFailurePositionCases[] = {
    {"end of file in a statement", "abc", "", -1, "abc", 3, nullptr},
    {"end of file after a carriage return", "abc\r", "", -1, "abc", 4, nullptr},
    {"end of file after a carriage return in a definition", "/a\r", "", -1, "/a", 3, nullptr},
    {"end of file after a line without letters", "12 34\r\n", "", -1, "12 34", 7, nullptr},
};

TEST(AuditStatementReader, LeavesThePositionAfterEveryByteReadOnFailure) {
    for (const StatementCase& c : kFailurePositionCases) expectStatement(c);
}

// Each call starts at the handle's current position, whatever moved it since the last call.
TEST(AuditStatementReader, ReadsFromWhereverTheHandleWasMoved) {
    const std::string text = "one\r\n/two 2 def\r\nthree\r\nfour\r\n";
    const OpenedBytes file(text);
    std::vector<char> buffer(kStatementBufferSize, '\0');
    const struct {
        int32_t seekTo;  // -1: leave the position alone
        const char* statement;
        size_t positionAfter;
    } steps[] = {
        {-1, "one", 5}, {int32_t(text.find("three")), "three", 24}, {0, "one", 5}, {-1, "/two 2 def", 17},
        {int32_t(text.find("wo")), "wo 2 def", 17}, {-1, "three", 24},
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
TEST(AuditStatementReader, KeepsExactPositionsThroughALongFile) {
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
