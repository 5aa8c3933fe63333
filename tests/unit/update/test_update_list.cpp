// Line 2 of the update list as the build number of the newest program.
#include "UpdateList.h"

#include <gtest/gtest.h>

// Each row feeds raw file content to UpdateListBuild, and SCOPED_TRACE names the row that fails.
// The second test checks UpdateListLine2, which hands back that line as bytes without any number
// parsing.
TEST(UpdateList, LineTwoAsADecimalInteger)
{
    struct Case {
        const char *name;
        QByteArray content;
        // nullopt stands for a second line that is missing or not a plain decimal int, so -2 stays
        // a real result and not an error code.
        std::optional<int> build;
    };
    // The NUL row passes its size of 6 because a QByteArray built from a plain literal stops at
    // the first NUL. The literal is split so that the escape is not read as octal 02.
    const Case cases[] = {
        {"CR LF", "OrvikOGE\r\n12\r\nmore\r\n", 12},
        {"LF", "OrvikOGE\n12\nmore\n", 12},
        {"last line without an end", "x\n15", 15},
        {"line 1 is ignored even when a number", "99\n9\n", 9},
        {"further lines ignored", "x\n11\nabc\n7\n", 11},
        {"sign", "x\n+13\n", 13},
        {"negative", "x\n-2\n", -2},
        {"leading zeros", "x\n0011\r\n", 11},
        {"largest int", "x\n2147483647\n", 2147483647},
        {"smallest int", "x\n-2147483648\n", std::numeric_limits<int>::min()},
        {"one line only", "OrvikOGE\r\n", std::nullopt},
        {"one line without an end", "OrvikOGE", std::nullopt},
        {"empty file", "", std::nullopt},
        {"empty line 2", "x\n\n5\n", std::nullopt},
        {"trailing blank", "x\n12 \r\n", std::nullopt},
        {"leading blank", "x\n 12\n", std::nullopt},
        {"tab", "x\n12\t\n", std::nullopt},
        {"sign only", "x\n-\n", std::nullopt},
        {"letters", "x\nabc\n", std::nullopt},
        {"hexadecimal", "x\n$1A\n", std::nullopt},
        {"hexadecimal 0x", "x\n0x1A\n", std::nullopt},
        {"decimal point", "x\n12.0\n", std::nullopt},
        {"too large", "x\n2147483648\n", std::nullopt},
        {"far too large", "x\n99999999999999999999999\n", std::nullopt},
        {"lone CR is no line end", "x\r12\r", std::nullopt},
        {"NUL in the line", QByteArray("x\n1\0" "2\n", 6), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateListBuild(c.content), c.build);
    }
}

TEST(UpdateList, LineTwoIsEmptyWhenMissingAndLosesOnlyItsLineEnd)
{
    // Only CR LF is cut: the blank after c stays, which is why "12 " fails as a number above.
    EXPECT_EQ(UpdateListLine2("a\r\nb c \r\nd"), QByteArray("b c "));
    EXPECT_EQ(UpdateListLine2("a\n"), QByteArray());
    EXPECT_EQ(UpdateListLine2("a"), QByteArray());
}
