#include "Ansi.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
struct IniFixture : ::testing::Test {
    ScratchEnvironment env;
    QString file = env.root() + QStringLiteral("/setting.ini");
};
} // namespace

TEST_F(IniFixture, ReadingAMissingFileGivesTheDefaultAndCreatesNothing)
{
    EXPECT_EQ(IniReadString(file, "options", "ProxyIP", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(IniReadInteger(file, "options", "ProxyPort", 3128), 3128);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(IniFixture, WriteCreatesFileSectionAndKeyThenReadsBack)
{
    IniWriteString(file, "options", "Music", "2");
    EXPECT_EQ(ReadFileBytes(file), QByteArray("[options]\r\nMusic=2\r\n"));
    EXPECT_EQ(IniReadString(file, "OPTIONS", "music", "0"), "2");
}

TEST_F(IniFixture, CyrillicKeyAndValueRoundTripAsSingleByteText)
{
    const QString key = QStringLiteral("Вариант 1");
    const QString value = QStringLiteral("Вариант первый, ё");
    IniWriteString(file, QStringLiteral("Раздел"), key, value);
    EXPECT_EQ(IniReadString(file, QStringLiteral("раздел"), QStringLiteral("вариант 1"), ""), value);
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes, EncodeAnsi(QStringLiteral("[Раздел]\r\nВариант 1=Вариант первый, ё\r\n")));
    EXPECT_EQ(bytes.size(), QStringLiteral("[Раздел]\r\nВариант 1=Вариант первый, ё\r\n").size());
}

TEST_F(IniFixture, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    IniWriteString(file, "s", "k", QStringLiteral("a\u4e2db"));
    EXPECT_EQ(IniReadString(file, "s", "k", ""), "a?b");
}

TEST_F(IniFixture, ValuesAreTrimmedAndCut)
{
    WriteFileBytes(file, "[options]\r\nVerUpdate = True \r\nLong=" + QByteArray(3000, 'x') + "\r\n");
    EXPECT_EQ(IniReadString(file, "options", "VerUpdate", "False"), "True");
    EXPECT_EQ(IniReadString(file, "options", "Long", "").size(), 2047);
}

TEST_F(IniFixture, EmptyValueBeatsANonEmptyDefault)
{
    IniWriteString(file, "options", "ProxyLogin", "");
    EXPECT_EQ(IniReadString(file, "options", "ProxyLogin", "fallback"), "");
}

TEST_F(IniFixture, IntegerRules)
{
    const struct {
        const char *text;
        int expected;
    } cases[] = {{"3128", 3128}, {"-7", -7}, {"+5", 5}, {"0x10", 16}, {"0X1f", 31},
                 {"12a", -1},    {"", -1},   {"abc", -1}, {"0x", -1},  {"0xg1", -1},
                 {" 42 ", 42},   {"99999999999", -1}};
    for (const auto &c : cases) {
        IniWriteString(file, "n", "v", QString::fromLatin1(c.text));
        EXPECT_EQ(IniReadInteger(file, "n", "v", -1), c.expected) << c.text;
    }
}

TEST_F(IniFixture, NewSectionAndKeyLandAtTheEndAndChangedValuesStayInPlace)
{
    WriteFileBytes(file, "[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\nz=3\r\n");
    IniWriteString(file, "a", "X", "10");   // in place, keeps the stored key spelling
    IniWriteString(file, "a", "w", "4");    // after the last line of [a], before the blank
    IniWriteString(file, "c", "q", "5");    // new section at the end
    EXPECT_EQ(ReadFileBytes(file),
              QByteArray("[a]\r\nx=10\r\ny=2\r\nw=4\r\n\r\n[b]\r\nz=3\r\n[c]\r\nq=5\r\n"));
}

TEST_F(IniFixture, FirstSectionAndFirstKeyWin)
{
    WriteFileBytes(file, "[s]\nk=first\nk=second\n[S]\nk=third\n");
    EXPECT_EQ(IniReadString(file, "s", "k", ""), "first");
    IniWriteString(file, "s", "k", "new");
    EXPECT_EQ(ReadFileBytes(file), QByteArray("[s]\nk=new\nk=second\n[S]\nk=third\n"));
}

TEST_F(IniFixture, GarbageByteOrderMarksAndLongLinesDoNotHurt)
{
    QByteArray garbage("\xEF\xBB\xBF[options]\r\n");
    garbage += QByteArray(100000, '#') + "\r\n=novalue\r\n\x01\x02\x03\r\n[broken\r\nMusic=3\r\n";
    WriteFileBytes(file, garbage);
    EXPECT_EQ(IniReadString(file, "options", "Music", "0"), "0"); // Music is in section "broken"
    EXPECT_EQ(IniReadString(file, "broken", "Music", "0"), "3");
    EXPECT_EQ(IniReadString(file, "options", "", "d"), "novalue");

    // UTF-16 files with a byte-order mark are read too.
    const QString wide = QStringLiteral("[options]\r\nProxyIP=10.0.0.1\r\n");
    QByteArray utf16("\xFF\xFE");
    for (QChar c : wide) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    WriteFileBytes(file, utf16);
    EXPECT_EQ(IniReadString(file, "options", "ProxyIP", ""), "10.0.0.1");
}

TEST_F(IniFixture, WritesIntoAFolderThatDoesNotExistFailQuietly)
{
    const QString missing = env.root() + QStringLiteral("/no/such/folder/setting.ini");
    IniWriteString(missing, "options", "Music", "1");
    EXPECT_FALSE(IniWriteStringChecked(missing, "options", "Music", "1"));
    EXPECT_EQ(IniReadString(missing, "options", "Music", "0"), "0");
}
