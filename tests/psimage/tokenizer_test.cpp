// The tokenizer over texts in memory: each case a text and the tokens it gives, told briefly.
#include <gtest/gtest.h>

#include <string>

#include "filter/result_codes.h"
#include "psimage/ps_tokenizer.h"

namespace {

// Tokens as text: numbers as numerator/denominator, names as written, strings as s(length:bytes in hex),
// "!" for a damaged token; tokens end at the first End or Damaged.
std::string tokensOf(const std::string& text) {
    TextArena arena;
    EXPECT_EQ(startTextArena(&arena, 1 << 20), ResultSuccess);
    ByteInput input;
    startMemoryInput(&input, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    Tokenizer t;
    startTokenizer(&t, &input, &arena, 0);
    Token token;
    std::string out;
    for (;;) {
        nextToken(&t, &token);
        // End leaves before the separator is added, so the result has no trailing blank and an
        // empty text gives an empty string.
        if (token.kind == TokenKind::End) break;
        if (!out.empty()) out += ' ';
        const std::string name(reinterpret_cast<const char*>(token.name), token.nameLength);
        switch (token.kind) {
            case TokenKind::Number:
                out += std::to_string(token.number.numerator) + "/" + std::to_string(token.number.denominator);
                break;
            case TokenKind::ExecName: out += token.nameTooLong ? "long:" + name.substr(0, 3) : name; break;
            case TokenKind::LiteralName: out += "/" + name; break;
            case TokenKind::ImmediateName: out += "//" + name; break;
            case TokenKind::String: {
                // The length is the token's full count, while the loop shows at most the first 8
                // bytes, and none when stringHeld is false. The case of 10 bytes therefore ends
                // its hex at 41; the last two, from \7 and x, show only in the count.
                out += "s(" + std::to_string(token.stringLength) + ":";
                static const char digits[] = "0123456789abcdef";
                for (uint64_t i = 0; token.stringHeld && i < token.stringLength && i < 8; ++i) {
                    const uint8_t b = arena.bytes[token.stringArenaOffset + i];
                    out += digits[b >> 4];
                    out += digits[b & 15];
                }
                out += ")";
                break;
            }
            case TokenKind::ProcBegin: out += "{"; break;
            case TokenKind::ProcEnd: out += "}"; break;
            case TokenKind::ArrayBegin: out += "["; break;
            case TokenKind::ArrayEnd: out += "]"; break;
            case TokenKind::DictBegin: out += "<<"; break;
            case TokenKind::DictEnd: out += ">>"; break;
            default: out += "!"; break;
        }
        // A break inside the switch leaves only the switch, so the loop needs this second test to
        // stop once "!" is written; nothing behind the damage is read.
        if (token.kind == TokenKind::Damaged) break;
    }
    releaseTextArena(&arena);
    return out;
}

struct TokenCase {
    const char* name;
    std::string text;
    std::string tokens;
};

// Numbers stay unreduced fractions: .5 is 5/10, 2.5E-2 is 25/1000, and 16#FF is 255/1. A word that
// fails as a number becomes a name as a whole, as 2#3 does because 3 is no digit of base 2.
TEST(Tokenizer, ReadsEveryKindOfToken) {
    // Among the strings, the hex digits abc are padded with a 0 to the bytes ab c0. 87cURDZ is a
    // full group of five characters, giving 4 bytes, and a short one of two, giving 1, hence the
    // length 5. uuuuu is worth 85^5 - 1 = 4437053124, above the 4294967295 that 4 bytes can hold.
    const TokenCase cases[] = {
        {"numbers: integers, reals, exponents, radix", "12 -3 +4 .5 -1.25 1e3 2.5E-2 16#FF 8#17 1.",
         "12/1 -3/1 4/1 5/10 -125/100 1000/1 25/1000 255/1 15/1 1/1"},
        {"not numbers are names", "1a - -. 1e 2#3 e5", "1a - -. 1e 2#3 e5"},
        {"comments to the end of the line, any end", "a % b c\rd %e\nf %g\r\nh", "a d f h"},
        {"delimiters end names", "a/b{c}[d]<<e>>", "a /b { c } [ d ] << e >>"},
        {"immediate names", "//x /y", "//x /y"},
        {"literal strings nest and escape", "(a(b)c\\)\\n\\101\\7x)", "s(10:6128622963290a41)"},
        {"line ends in strings read as line feeds; a backslash before one joins", "(a\r\nb\rc\\\r\nd)",
         "s(6:610a620a6364)"},
        {"hex strings: blanks, lower case, an odd last digit", "<4 1a\nB>  <abc>", "s(2:41ab) s(2:abc0)"},
        {"ASCII85 strings with z and a short last group", "<~87cURDZ~> <~z~>", "s(5:48656c6c6f) s(4:00000000)"},
        {"a string without end", "(abc", "!"},
        {"a hex string with a stranger", "<12G4>", "!"},
        {"an ASCII85 group past 2^32", "<~uuuuu~>", "!"},
        {"a lone closing parenthesis", ")", "!"},
        {"a lone >", "> a", "!"},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(tokensOf(c.text), c.tokens) << c.name;
    }
}

TEST(Tokenizer, HostileTexts) {
    // The parentheses balance, so the "!" must come from the depth and not from a missing end.
    const std::string deepString = std::string(300, '(') + std::string(300, ')');
    const std::string longName = std::string(100000, 'n');
    std::string longLine;
    for (int i = 0; i < 20000; ++i) longLine += "1 ";
    const TokenCase cases[] = {
        {"strings nested past the limit", deepString, "!"},
        {"a name of 100000 bytes", longName + " x", "long:nnn x"},
        {"no limit on a statement's length", longLine + "image", ""},
    };
    for (const TokenCase& c : cases) {
        const std::string got = tokensOf(c.text);
        // An empty expectation marks the case whose tokens are too long to spell out; it is
        // checked by size and ending.
        if (c.tokens.empty()) {
            // Each "1" becomes "1/1" and one blank, 4 characters, and "image" adds 5: 20000 * 4 +
            // 5 = 80005.
            EXPECT_EQ(got.size(), 20000u * 4u + 5u) << c.name;
            EXPECT_EQ(got.substr(got.size() - 5), "image") << c.name;
        } else {
            EXPECT_EQ(got, c.tokens) << c.name;
        }
    }
}

// The one blank after a name is consumed, CR LF as one, so data that follow start where an
// interpreter's would.
TEST(Tokenizer, ConsumesOneBlankAfterAName) {
    // The name takes 5 bytes, so an end of 6 means one blank consumed and 7 the CR LF pair. After
    // a lone CR the A stays unread, and in "image \n" the space is the one blank, which leaves the
    // line feed to the data.
    const struct {
        const char* text;
        uint64_t end;
    } cases[] = {{"image\nAB", 6}, {"image\r\nAB", 7}, {"image\rAB", 6}, {"image \n", 6}, {"image", 5}};
    for (const auto& c : cases) {
        const std::string text = c.text;
        TextArena arena;
        ASSERT_EQ(startTextArena(&arena, 1 << 16), ResultSuccess);
        ByteInput input;
        startMemoryInput(&input, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
        Tokenizer t;
        startTokenizer(&t, &input, &arena, 0);
        Token token;
        nextToken(&t, &token);
        EXPECT_EQ(token.kind, TokenKind::ExecName) << c.text;
        EXPECT_EQ(tokenizerPosition(&t), c.end) << c.text;
        releaseTextArena(&arena);
    }
}

// A procedure's body, braces of inner procedures and of strings kept, comments skipped over.
TEST(Tokenizer, CapturesProcedureBodies) {
    // The body leaves out the outermost braces. A brace inside a string or a comment opens or
    // closes no level, yet its bytes stay in the body. The 300 nested braces balance, so their
    // refusal comes from the depth, unlike "{a {b}", which ends one brace short.
    const struct {
        std::string text;
        std::string body;
        bool complete;
    } cases[] = {
        {"{a {b} c} d", "a {b} c", true},
        {"{(}) <7d> <~{~> % }\n x}", "(}) <7d> <~{~> % }\n x", true},
        {"{<< /A {1} >>}", "<< /A {1} >>", true},
        {"{a {b}", "", false},
        {std::string(300, '{') + std::string(300, '}'), "", false},
    };
    for (const auto& c : cases) {
        TextArena arena;
        ASSERT_EQ(startTextArena(&arena, 1 << 16), ResultSuccess);
        ByteInput input;
        startMemoryInput(&input, reinterpret_cast<const uint8_t*>(c.text.data()), uint32_t(c.text.size()));
        Tokenizer t;
        startTokenizer(&t, &input, &arena, 0);
        Token token;
        // The capture starts behind the opening brace, so nextToken must consume that brace first.
        nextToken(&t, &token);
        ASSERT_EQ(token.kind, TokenKind::ProcBegin);
        const uint8_t* body = nullptr;
        uint32_t length = 0;
        bool fits = false;
        EXPECT_EQ(captureProcedure(&t, &body, &length, &fits), c.complete) << c.text;
        if (c.complete) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), length), c.body);
        }
        releaseTextArena(&arena);
    }
}

}  // namespace
