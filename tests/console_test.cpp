// SPDX-License-Identifier: MIT
// The console's reading and formatting rules, as tables of typed input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "console_input.h"
#include "console_output.h"
#include "price.h"

namespace {

// What a read left behind: everything still pending, and whether the
// stream was failed or at its end.
struct After {
    std::string pending;
    bool failed;
    bool atEnd;
};

After after(std::istringstream& in)
{
    After result{"", in.fail(), in.eof()};
    in.clear();
    result.pending.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

// A number read and what it must leave: the type of `value` picks the
// read, readInt32 for std::int32_t and readPrice for float, and 77 there
// means that the read left the variable untouched.
struct NumberCase {
    std::string input;
    bool stored;
    std::variant<std::int32_t, float> value;  // the variable after the read
    std::string pending;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    constexpr std::size_t shown = 40;
    *os << (std::holds_alternative<float>(c.value) ? "price " : "int32 ") << '"' << c.input.substr(0, shown) << '"';
    // Long inputs alike at the start differ in their end and length.
    if (c.input.size() > shown) {
        constexpr std::size_t tail = 16;
        *os << "...\"" << c.input.substr(c.input.size() - tail) << "\" (" << c.input.size() << " bytes)";
    }
}

bool readNumber(std::istream& in, std::int32_t& value)
{
    return console::readInt32(in, value);
}

bool readNumber(std::istream& in, float& value)
{
    return console::readPrice(in, value);
}

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, TakesTheGrammarAndLeavesTheRest)
{
    const NumberCase& c = GetParam();
    std::istringstream in(c.input);
    std::visit(
        [&](auto expected) {
            decltype(expected) value = 77;
            EXPECT_EQ(readNumber(in, value), c.stored);
            EXPECT_EQ(value, expected);
            // -0 is a price of its own.
            EXPECT_EQ(std::signbit(value), std::signbit(expected));
        },
        c.value);
    const After left = after(in);
    EXPECT_EQ(left.failed, !c.stored);
    EXPECT_EQ(left.pending, c.pending);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Int32, ReadNumberTest,
    ::testing::Values(NumberCase{"800", true, 800, ""},
                      NumberCase{"  \t\r\n\v\f42 x", true, 42, " x"},
                      NumberCase{"+15", true, 15, ""},
                      NumberCase{"-15\r\n", true, -15, "\r\n"},
                      NumberCase{"-0", true, 0, ""},
                      NumberCase{"0000000000000000000000123", true, 123, ""},
                      NumberCase{std::string(10'000, '0') + "7", true, 7, ""},
                      NumberCase{"2147483647", true, 2147483647, ""},
                      NumberCase{"-2147483648", true, std::numeric_limits<std::int32_t>::min(), ""},
                      NumberCase{"+0002147483647", true, 2147483647, ""},
                      NumberCase{"2147483648 5", false, 77, " 5"},
                      NumberCase{"-2147483649", false, 77, ""},
                      NumberCase{"99999999999999999999x", false, 77, "x"},
                      NumberCase{std::string(10'000, '9') + " rest", false, 77, " rest"},
                      // More digits than the range has, the first ten of them in range.
                      NumberCase{"10000000000", false, 77, ""},
                      NumberCase{"-21474836480 1", false, 77, " 1"},
                      NumberCase{"000021474836470", false, 77, ""},
                      NumberCase{"12abc", true, 12, "abc"},
                      NumberCase{"12.5", true, 12, ".5"},
                      NumberCase{"1,5", true, 1, ",5"},
                      NumberCase{"abc", false, 77, "abc"},
                      NumberCase{"+x", false, 77, "x"},
                      NumberCase{"- 1", false, 77, " 1"},
                      NumberCase{"++1", false, 77, "+1"},
                      NumberCase{"", false, 77, ""},
                      NumberCase{"   ", false, 77, ""}));
// clang-format on

constexpr float infinity = std::numeric_limits<float>::infinity();

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Price, ReadNumberTest,
    ::testing::Values(NumberCase{"199.5", true, 199.5F, ""},
                      NumberCase{"199.99\n", true, 199.99F, "\n"},
                      NumberCase{"  12", true, 12.0F, ""},
                      NumberCase{"+.5", true, 0.5F, ""},
                      NumberCase{"5.", true, 5.0F, ""},
                      NumberCase{"-0", true, -0.0F, ""},
                      NumberCase{"-0.0e5", true, -0.0F, ""},
                      NumberCase{"1e3", true, 1000.0F, ""},
                      NumberCase{"1E+3x", true, 1000.0F, "x"},
                      NumberCase{"2.5e-1", true, 0.25F, ""},
                      NumberCase{"000123.4500", true, 123.45F, ""},
                      NumberCase{"0.000000000000000000000000000000000000000000000000001", true, 0.0F, ""},
                      NumberCase{"1e39", true, infinity, ""},
                      NumberCase{"-1e39", true, -infinity, ""},
                      NumberCase{"3.4028234e38", true, std::numeric_limits<float>::max(), ""},
                      // Near the top of the float range the narrowing is decided by hand:
                      // halfway between the largest float and 2^128 is where infinity begins.
                      NumberCase{"3.4028235e38", true, std::numeric_limits<float>::max(), ""},
                      NumberCase{"3.4028235677973362e38", true, std::numeric_limits<float>::max(), ""},
                      NumberCase{"3.4028235677973366e38", true, infinity, ""},
                      NumberCase{"3.4028236e38", true, infinity, ""},
                      NumberCase{"1e-310", true, 0.0F, ""},
                      NumberCase{"1.7976931348623157e308", true, infinity, ""},
                      NumberCase{"1.7976931348623159e308", false, 77.0F, ""},
                      NumberCase{"1e400", false, 77.0F, ""},
                      NumberCase{"1e-400", false, 77.0F, ""},
                      NumberCase{"-1e400", false, 77.0F, ""},
                      NumberCase{"-1e-400", false, 77.0F, ""},
                      // The converter reports neither overflow nor underflow:
                      // both are told from the value at the very edges.
                      NumberCase{"4.9406564584124654e-324", true, 0.0F, ""},
                      NumberCase{"2.4703282292062328e-324", true, 0.0F, ""},
                      NumberCase{"2.4703282292062327e-324", false, 77.0F, ""},
                      NumberCase{"-2.4703282292062327e-324", false, 77.0F, ""},
                      NumberCase{"1797693134862315807937289714053e278", true, infinity, ""},
                      NumberCase{"1797693134862315807937289714054e278", false, 77.0F, ""},
                      NumberCase{"0e-400", true, 0.0F, ""},
                      // Digits times an exact power of ten whose double lies on a
                      // float's rounding boundary: rounded twice where double
                      // arithmetic runs wider (x87), they come out one float off.
                      NumberCase{"5357235234720631e12", true, static_cast<float>(5357235234720631e12), ""},
                      NumberCase{"5399475032022470e12", true, static_cast<float>(5399475032022470e12), ""},
                      NumberCase{"1e999999999999999999999", false, 77.0F, ""},
                      // The longest text the converter is handed: a sign, "0.", the 800
                      // kept digits and the 1 that stands for any dropped non-zero ones,
                      // 'e', and the exponent saturated at its limit, a sign and ten
                      // digits. Digits past the 801st add nothing to it; a digit fewer
                      // or either sign left out makes it one character shorter.
                      NumberCase{"-." + std::string(801, '1') + "e-1000000000", false, 77.0F, ""},
                      NumberCase{"-." + std::string(800, '1') + "e-1000000000", false, 77.0F, ""},
                      NumberCase{"." + std::string(801, '1') + "e-1000000000", false, 77.0F, ""},
                      NumberCase{"-." + std::string(801, '1') + "e+1000000000", false, 77.0F, ""},
                      NumberCase{"-." + std::string(801, '1') + "e-30\n", true, -0.1111111111111111111e-30F, "\n"},
                      NumberCase{"12,5", true, 12.0F, ",5"},
                      NumberCase{"12abc", true, 12.0F, "abc"},
                      NumberCase{"1.5e", false, 77.0F, ""},
                      NumberCase{"1.5e+ 7", false, 77.0F, " 7"},
                      NumberCase{"1.5ex", false, 77.0F, "x"},
                      NumberCase{".", false, 77.0F, ""},
                      NumberCase{"-.e5", false, 77.0F, "e5"},
                      NumberCase{"e5", false, 77.0F, "e5"},
                      NumberCase{"inf", false, 77.0F, "inf"},
                      NumberCase{"nan", false, 77.0F, "nan"},
                      NumberCase{"0x10", true, 0.0F, "x10"},
                      NumberCase{"1.2.3", true, 1.2F, ".3"},
                      NumberCase{"", false, 77.0F, ""}));
// clang-format on

// What the C library makes of a whole price text: stored as the narrowed
// double, or not stored when the double is infinite or non-zero digits
// rounded to zero.
void expectLikeTheCLibrary(const std::string& text)
{
    const double expected = std::strtod(text.c_str(), nullptr);
    const bool inRange =
        !std::isinf(expected) && (expected != 0.0 || text.find_first_of("123456789") >= text.find_first_of("eE"));
    std::istringstream in(text);
    float value = 77.0F;
    const std::string shown = text.size() > 80 ? text.substr(0, 40) + "..." + text.substr(text.size() - 40) : text;
    ASSERT_EQ(console::readPrice(in, value), inRange) << shown;
    if (inRange) {
        EXPECT_EQ(value, static_cast<float>(expected)) << shown;
    } else {
        EXPECT_EQ(value, 77.0F) << shown;
    }
    EXPECT_EQ(after(in).pending, "") << shown;
}

// Beyond the table: long and random digit runs, read as strtod reads them.
TEST(ReadPrice, LongDigitRunsConvertAsTheCLibraryDoes)
{
    // Long inputs are shortened before conversion; they must still round
    // exactly as the full text would, ties and near-ties included.
    const std::string halfwayAfterOne = "1.00000000000000011102230246251565404236316680908203125";
    const std::string shapes[] = {
        std::string(10'000, '1'),
        std::string(300, '7'),
        "0." + std::string(10'000, '0') + "1e10000",
        "0." + std::string(10'000, '0') + "1",
        "1" + std::string(799, '0') + "1" + std::string(5000, '0') + "e-800",
        // Just above a tie between two doubles, the upper of which is above
        // a tie between two floats: 1.0001 when the 802nd digit counts,
        // 1.00009 when it is lost.
        "1.00009495019912730828792746251565404236316680908203125" + std::string(747, '0') + "1",
        halfwayAfterOne + std::string(2000, '0') + "1",
        halfwayAfterOne + std::string(2000, '0'),
        // Exactly a tie between two doubles, the lower of which is a tie
        // between two floats, then only zeros past the kept digits: 1 when
        // the zeros are dropped as nothing, 1.0000001 when they count.
        "1.00000005960464488641292746251565404236316680908203125" + std::string(2000, '0'),
        "-" + std::string(10'000, '0') + "." + std::string(10'000, '0') + "e99999999999999",
    };
    for (const std::string& text : shapes) {
        expectLikeTheCLibrary(text);
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 1200);
        for (int i = 0; i < length; ++i) {
            text += static_cast<char>('0' + random() % 10);
        }
        text.insert(random() % text.size(), ".");
        text += "e" + std::to_string(static_cast<int>(random() % 1400) - 1000);
        expectLikeTheCLibrary(text);
    }
}

struct WordCase {
    std::string input;
    bool stored;
    std::string word;  // the word after the read
    std::string pending;
    bool atEnd;
};

void PrintTo(const WordCase& c, std::ostream* os)
{
    *os << '"' << c.input.substr(0, 40) << "\" (" << c.input.size() << " bytes)";
}

// The first `length` letters of a run of the alphabet, over and over.
std::string letters(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

class ReadWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(ReadWordTest, TakesOneWordIntoItsStorageAndLeavesTheRest)
{
    const WordCase& c = GetParam();
    std::istringstream in(c.input);
    char word[257] = "old";
    word[256] = '#';  // one byte past the storage, which must stay untouched
    EXPECT_EQ(console::readWord(in, std::span<char>(word, 256)), c.stored);
    EXPECT_EQ(std::string(word), c.word);
    EXPECT_EQ(word[256], '#');
    const After left = after(in);
    EXPECT_EQ(left.failed, !c.stored);
    EXPECT_EQ(left.atEnd, c.atEnd);
    EXPECT_EQ(left.pending, c.pending);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ReadWordTest,
    ::testing::Values(WordCase{"  \tFast Chip", true, "Fast", " Chip", false},
                      WordCase{"\xc4\x8cip\xff\x01 ", true, "\xc4\x8cip\xff\x01", " ", false},
                      WordCase{"P4", true, "P4", "", true},
                      WordCase{" \n ", false, "", "", true},
                      // A longer word keeps its first bytes and drops the rest.
                      WordCase{letters(254) + "\n800", true, letters(254), "\n800", false},
                      WordCase{letters(255) + "\n800", true, letters(255), "\n800", false},
                      WordCase{letters(256) + "\n800", true, letters(255), "\n800", false},
                      WordCase{letters(257) + "\n800", true, letters(255), "\n800", false},
                      WordCase{letters(100'000) + "\n800", true, letters(255), "\n800", false}));
// clang-format on

TEST(Reads, FailAtOnceWithoutReadingWhileTheStreamIsFailedOrItsOutputHas)
{
    // Why no read may take anything, where each would succeed otherwise:
    // the input failed at an earlier number, or the output tied to it,
    // where the prompts go, has failed for good; an output without a
    // buffer has never been able to take a prompt.
    enum class Blocked { inputFailed, tiedOutputFailed, tiedOutputWithoutBuffer };
    for (const Blocked blocked : {Blocked::inputFailed, Blocked::tiedOutputFailed, Blocked::tiedOutputWithoutBuffer}) {
        SCOPED_TRACE(static_cast<int>(blocked));
        std::istringstream in("x 12 3.5 name");
        std::ostringstream prompts;
        std::ostream noBuffer(nullptr);
        if (blocked == Blocked::inputFailed) {
            in.setstate(std::ios_base::failbit);
        } else if (blocked == Blocked::tiedOutputFailed) {
            prompts.setstate(std::ios_base::badbit);
            in.tie(&prompts);
        } else {
            in.tie(&noBuffer);
        }
        char choice = '?';
        std::int32_t speed = 5;
        float price = 6.0F;
        char word[256] = "old";
        EXPECT_FALSE(console::readChoice(in, choice));
        EXPECT_FALSE(console::readInt32(in, speed));
        EXPECT_FALSE(console::readPrice(in, price));
        EXPECT_FALSE(console::readWord(in, word));
        EXPECT_EQ(choice, '?');
        EXPECT_EQ(speed, 5);
        EXPECT_EQ(price, 6.0F);
        EXPECT_STREQ(word, "");
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(after(in).pending, "x 12 3.5 name");
    }
}

TEST(Reads, NumberEndingTheInputIsStoredAndEveryReadAfterItFails)
{
    // The number reaches the end of input: eofbit is set, failbit is not,
    // and whichever read comes next must fail and set failbit.
    for (int next = 0; next < 4; ++next) {
        SCOPED_TRACE(next);
        std::istringstream in("12");
        std::int32_t speed = 0;
        EXPECT_TRUE(console::readInt32(in, speed));
        EXPECT_EQ(speed, 12);
        ASSERT_TRUE(in.eof());
        ASSERT_FALSE(in.fail());
        char choice = '?';
        char word[256] = "old";
        std::int32_t ordinal = 5;
        float price = 6.0F;
        const bool read = next == 0   ? console::readChoice(in, choice)
                          : next == 1 ? console::readWord(in, word)
                          : next == 2 ? console::readInt32(in, ordinal)
                                      : console::readPrice(in, price);
        EXPECT_FALSE(read);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(choice, '?');
        EXPECT_STREQ(word, next == 1 ? "" : "old");
        EXPECT_EQ(ordinal, 5);
        EXPECT_EQ(price, 6.0F);
    }
}

TEST(Streams, WithoutABufferNothingIsWritten)
{
    // An ostream may have no buffer at all: writing a line to it must leave
    // it alone, and it stays bad.
    std::ostream noBuffer(nullptr);
    console::writeLine(noBuffer, "Unesite ime");
    EXPECT_TRUE(noBuffer.bad());
}

TEST(ReadChoice, TakesOneCharacterAfterBlanks)
{
    std::istringstream in("\r\n\t ab");
    char choice = '?';
    EXPECT_TRUE(console::readChoice(in, choice));
    EXPECT_EQ(choice, 'a');
    EXPECT_EQ(after(in).pending, "b");
}

struct FormatCase {
    float price;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.text;
}

class FormatPriceTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatPriceTest, WritesGeneralNotationWithThreeExponentDigits)
{
    char text[console::priceTextCapacity];
    char* end = console::formatPrice(text, GetParam().price);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(end - text)), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, FormatPriceTest,
    ::testing::Values(FormatCase{0.0F, "0"},
                      FormatCase{-0.0F, "-0"},
                      FormatCase{12.5F, "12.5"},
                      FormatCase{199.99F, "199.99"},
                      FormatCase{199.5F, "199.5"},
                      FormatCase{12.3456789F, "12.3457"},
                      FormatCase{1000.0F, "1000"},
                      FormatCase{100000.0F, "100000"},
                      FormatCase{999999.0F, "999999"},
                      FormatCase{999999.5F, "1e+006"},
                      FormatCase{1234567.0F, "1.23457e+006"},
                      FormatCase{1234565.0F, "1.23456e+006"},
                      FormatCase{1234575.0F, "1.23458e+006"},
                      FormatCase{0.0001F, "0.0001"},
                      FormatCase{0.00001F, "1e-005"},
                      FormatCase{1e20F, "1e+020"},
                      FormatCase{1e-30F, "1e-030"},
                      FormatCase{-2.5e-7F, "-2.5e-007"},
                      FormatCase{3.4028235e38F, "3.40282e+038"},
                      FormatCase{1e-45F, "1.4013e-045"},
                      FormatCase{-1.17549435e-38F, "-1.17549e-038"},
                      FormatCase{infinity, "inf"},
                      FormatCase{-infinity, "-inf"}));
// clang-format on

// Beyond the table: 100,000 random floats, written as printf's %g writes them.
TEST(FormatPrice, MatchesTheCLibraryWithWiderExponents)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 100'000; ++round) {
        const auto bits = static_cast<std::uint32_t>(random());
        float price = 0.0F;
        std::memcpy(&price, &bits, sizeof price);
        if (std::isnan(price)) {
            continue;
        }
        char printed[64];
        std::snprintf(printed, sizeof printed, "%g", static_cast<double>(price));
        std::string expected = printed;
        const auto mark = expected.find('e');
        if (mark != std::string::npos && expected.size() - mark - 2 < 3) {
            expected.insert(mark + 2, 3 - (expected.size() - mark - 2), '0');
        }
        char text[console::priceTextCapacity];
        char* end = console::formatPrice(text, price);
        ASSERT_EQ(std::string(text, static_cast<std::size_t>(end - text)), expected) << "bits " << bits;
    }
}

// Keeps every piece that the stream hands to its buffer, and counts flushes.
class PieceRecorder : public std::streambuf {
public:
    std::vector<std::string> pieces;
    int flushes = 0;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pieces.emplace_back(text, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pieces.emplace_back(1, traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        ++flushes;
        return 0;
    }
};

struct ListingCase {
    std::int32_t ordinal;
    std::string name;
    std::int32_t speed;
    float price;
    std::string line;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.line.substr(0, 60);
}

class WriteListingLineTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(WriteListingLineTest, WritesTheWholeLineInOnePieceAndFlushesIt)
{
    const ListingCase& c = GetParam();
    PieceRecorder output;
    std::ostream out(&output);
    console::writeListingLine(out, {.ordinal = c.ordinal, .name = c.name, .speed = c.speed, .price = c.price});
    EXPECT_EQ(output.pieces, std::vector<std::string>{c.line});
    EXPECT_EQ(output.flushes, 1);
}

constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, WriteListingLineTest,
    ::testing::Values(ListingCase{1, "P4", 800, 199.5F,
                                  "NO: 1 | Naziv procesora: P4 | Brzina procesora: 800 | Cena procesora: 199.5\n"},
                      // A record whose fields were never read.
                      ListingCase{2, "", 0, 0.0F,
                                  "NO: 2 | Naziv procesora:  | Brzina procesora: 0 | Cena procesora: 0\n"},
                      ListingCase{int32Max, "\xc4\x8cip\xff\x01", -5, 1234567.0F,
                                  "NO: 2147483647 | Naziv procesora: \xc4\x8cip\xff\x01 | Brzina procesora: -5"
                                  " | Cena procesora: 1.23457e+006\n"},
                      ListingCase{3, "Cell", int32Max, -std::numeric_limits<float>::infinity(),
                                  "NO: 3 | Naziv procesora: Cell | Brzina procesora: 2147483647"
                                  " | Cena procesora: -inf\n"},
                      // The longest line there is: every value at its widest.
                      ListingCase{int32Min, std::string(console::listedNameCapacity, 'x'), int32Min, -1.17549435e-38F,
                                  "NO: -2147483648 | Naziv procesora: " + std::string(console::listedNameCapacity, 'x') +
                                      " | Brzina procesora: -2147483648 | Cena procesora: -1.17549e-038\n"}));
// clang-format on

}  // namespace
