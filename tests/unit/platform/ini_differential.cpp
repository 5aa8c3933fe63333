// The INI differential: one table of INI operations run against our own implementation on
// Linux and against the system's private-profile functions on Windows (under Wine). Both must
// give the results written here; where Wine gives another, the case says what Wine gives and
// why it is Wine's own.
#include "IniFile.h"
#include "PlatformTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using platformtest::ReadBytes;
using platformtest::TempFolder;
using platformtest::WriteBytes;

namespace {

// Windows-1251 bytes of UTF-8 text (ASCII and the Russian alphabet).
std::string Ansi(std::string_view utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // Every byte from 0x80 up is taken as the first of a two-byte sequence, so the text may
        // hold no longer sequences and must not end in the middle of one. For А the bytes D0 90
        // give (0x10 << 6) | 0x10 = 0x410, which becomes 0xC0; я is 0x44F and becomes 0xFF. Ё and
        // ё lie outside that run in both encodings and have branches of their own.
        const unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        i += 2;
        if (code >= 0x410 && code <= 0x44F)
            out += char(0xC0 + (code - 0x410));
        else if (code == 0x401)
            out += char(0xA8);
        else if (code == 0x451)
            out += char(0xB8);
        else
            out += '?';
    }
    return out;
}

// UTF-16 LE bytes of ASCII text.
std::string Utf16(std::string_view ascii)
{
    std::string out;
    for (char c : ascii) {
        // Little endian puts the low byte first, so S becomes 53 00. The byte-order mark is not
        // added here; the table puts it in front.
        out += c;
        out += '\0';
    }
    return out;
}

// One step of a case. The three kinds share this struct, and each uses only some of its fields;
// the helpers read, readInt and write fill in the right ones.
struct Op {
    enum Kind { Read, ReadInt, Write } kind;
    std::string sect, key;
    std::string value;           // Read: the default; Write: the value
    std::string expect = {};     // Read: the result
    int intDefault = 0, intExpect = 0;
    // Empty means that Wine must give the same result as expect. It is consulted for Read alone,
    // so a ReadInt must give intExpect on every system.
    std::optional<std::string> wine = {}; // Read: what Wine gives instead
};

Op read(std::string sect, std::string key, std::string def, std::string expect,
        std::optional<std::string> wine = std::nullopt)
{
    return {Op::Read, std::move(sect), std::move(key), std::move(def), std::move(expect), 0, 0, std::move(wine)};
}
Op readInt(std::string sect, std::string key, int def, int expect)
{
    // The braces fill Op in the order of its fields: the two empty ones stand for value and
    // expect, so that def and expect land in intDefault and intExpect. A field added in the middle
    // of Op would shift them.
    return {Op::ReadInt, std::move(sect), std::move(key), {}, {}, def, expect};
}
Op write(std::string sect, std::string key, std::string value)
{
    return {Op::Write, std::move(sect), std::move(key), std::move(value)};
}

// A case sets up one file, runs ops on it in order and then compares the whole file. Where the ops
// only read, bytes repeats initial, which shows that reading changes nothing.
struct Case {
    const char *name;
    const char *file;                      // UTF-8 name in a fresh folder
    std::optional<std::string> initial;    // nothing: the file does not exist
    std::vector<Op> ops;
    std::optional<std::string> bytes;      // the file afterwards; nothing: it must not exist
    std::optional<std::string> wineBytes = {}; // the file as Wine leaves it, where it differs
    const char *wineReason = nullptr;      // why Wine differs (every difference has one)
};

// Longer than the 2047 characters a read returns, so the cut shows: a read loses the last 953,
// while the file keeps all 3000.
const std::string kLong(3000, 'L');

// Names and values in the ops are UTF-8, while the Cyrillic file content goes through Ansi, so
// that case also tests the conversion both ways. Within a case later steps depend on earlier ones:
// a read after a write must find what was written.
std::vector<Case> Table()
{
    // Some results are easy to misread. An integer with trailing letters (12abc) or no digits
    // gives the default 9, while 0x1F gives 31. Writing key over "  Key  =  old" gives "Key=new":
    // the file's spelling stays and the blanks go. A file ending in "k=v" without a line end first
    // gets one, in the file's own style, and then the new line. Key j in the second [S] is not
    // found, because the search ends with the first [S].
    return {
        {"a missing file reads the defaults and is not created", "missing.ini", std::nullopt,
         {read("S", "k", "default", "default"), readInt("S", "k", 5, 5)},
         std::nullopt},
        {"reads: sections and keys without regard to case", "read.ini",
         "[Main]\r\nName=Value\r\nNum=42\r\n",
         {read("Main", "Name", "", "Value"), read("MAIN", "name", "", "Value"),
          read("Main", "Missing", "d", "d"), read("Other", "Name", "x", "x"), readInt("main", "NUM", 0, 42)},
         "[Main]\r\nName=Value\r\nNum=42\r\n"},
        {"values with blanks and quotes", "blanks.ini",
         "[ Sect ]\r\n  Key  =  value with blanks  \r\nq=\"quoted value\"\r\ns='single'\r\nh=\"half\r\n",
         {read("Sect", "Key", "", "value with blanks"), read("Sect", "q", "", "quoted value"),
          read("Sect", "s", "", "single"), read("Sect", "h", "", "\"half")},
         "[ Sect ]\r\n  Key  =  value with blanks  \r\nq=\"quoted value\"\r\ns='single'\r\nh=\"half\r\n"},
        {"integers", "int.ini", "[S]\r\na=12\r\nb=-7\r\nc=0x1F\r\nd=12abc\r\ne=\r\nf= 5 \r\ng=+3\r\n",
         {readInt("S", "a", 0, 12), readInt("S", "b", 0, -7), readInt("S", "c", 0, 31),
          readInt("S", "d", 9, 9), readInt("S", "e", 9, 9), readInt("S", "f", 0, 5),
          readInt("S", "g", 0, 3), readInt("S", "none", -1, -1)},
         "[S]\r\na=12\r\nb=-7\r\nc=0x1F\r\nd=12abc\r\ne=\r\nf= 5 \r\ng=+3\r\n"},
        {"a write creates the file", "new.ini", std::nullopt,
         {write("S", "K", "V"), read("s", "k", "", "V")},
         "[S]\r\nK=V\r\n"},
        {"a new section goes at the end", "section.ini", "[A]\r\nx=1\r\n",
         {write("B", "y", "2"), read("B", "y", "", "2"), read("A", "x", "", "1")},
         "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        {"a new key goes at the end of its section", "key.ini", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n",
         {write("A", "z", "3"), read("A", "z", "", "3")},
         "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n",
         "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n",
         "Wine writes the file anew from what it parsed and leaves out blank lines; Windows keeps "
         "every line it does not change"},
        {"a value is replaced in place", "replace.ini", "[A]\r\nx=1\r\ny=2\r\n",
         {write("a", "X", "new value"), read("A", "x", "", "new value"), read("A", "y", "", "2")},
         "[A]\r\nx=new value\r\ny=2\r\n"},
        {"an empty value", "empty.ini", std::nullopt,
         {write("S", "k", ""), read("S", "k", "default", "")},
         "[S]\r\nk=\r\n"},
        {"Cyrillic sections, keys, values and file name", "Настройки.ini",
         Ansi("[Раздел]\r\nИмя=Ученик Пётр\r\n"),
         {read("Раздел", "Имя", "", "Ученик Пётр"), read("раздел", "имя", "нет", "Ученик Пётр", "нет"),
          write("Раздел", "Ключ", "Значение с пробелом"), read("Раздел", "Ключ", "", "Значение с пробелом"),
          read("РАЗДЕЛ", "КЛЮЧ", "нет", "Значение с пробелом", "нет")},
         Ansi("[Раздел]\r\nИмя=Ученик Пётр\r\nКлюч=Значение с пробелом\r\n"), std::nullopt,
         "Wine matches names without regard to case for Latin letters only (an ASCII case "
         "folding); Windows folds Cyrillic letters too"},
        {"a long line is read up to 2047 characters", "long.ini", "[S]\r\nk=" + kLong + "\r\n",
         {read("S", "k", "", kLong.substr(0, 2047))},
         "[S]\r\nk=" + kLong + "\r\n"},
        {"a UTF-8 byte-order mark", "bom8.ini", "\xEF\xBB\xBF[S]\r\nk=v\r\n",
         {read("S", "k", "", "v"), write("S", "j", "w"), read("S", "j", "", "w")},
         "\xEF\xBB\xBF[S]\r\nk=v\r\nj=w\r\n"},
        {"a UTF-16 byte-order mark", "bom16.ini", "\xFF\xFE" + Utf16("[S]\r\nk=v\r\n"),
         {read("S", "k", "", "v"), write("S", "j", "w"), read("S", "j", "", "w")},
         "\xFF\xFE" + Utf16("[S]\r\nk=v\r\nj=w\r\n")},
        {"garbage lines are passed over and kept", "garbage.ini",
         "garbage\r\n[S]\r\nno equals sign\r\n=novalue\r\nk=v\r\n;k=comment\r\n",
         {read("S", "k", "", "v"), read("S", "no equals sign", "d", "d"), write("S", "n", "1")},
         "garbage\r\n[S]\r\nno equals sign\r\n=novalue\r\nk=v\r\n;k=comment\r\nn=1\r\n"},
        {"written values with blanks and quotes, and integers", "written.ini", std::nullopt,
         {write("S", "padded", "  padded value  "), write("S", "quoted", "\"in quotes\""),
          write("S", "number", "-42"), write("S", "hex", "0xFF"),
          read("S", "padded", "", "padded value"), read("S", "quoted", "", "in quotes"),
          readInt("S", "number", 0, -42), readInt("S", "hex", 0, 255)},
         "[S]\r\npadded=  padded value  \r\nquoted=\"in quotes\"\r\nnumber=-42\r\nhex=0xFF\r\n",
         "[S]\r\npadded=padded value\r\nquoted=\"in quotes\"\r\nnumber=-42\r\nhex=0xFF\r\n",
         "Wine's writer strips the blanks around a value; ours writes it as given. Both read it "
         "back without them"},
        {"a key written over one with blanks around it", "spaced.ini", "[S]\r\n  Key  =  old\r\nnext=1\r\n",
         {write("S", "key", "new"), read("S", "KEY", "", "new")},
         "[S]\r\nKey=new\r\nnext=1\r\n"},
        {"a long value is written whole and read up to 2047 characters", "longwrite.ini", std::nullopt,
         {write("S", "k", kLong), read("S", "k", "", kLong.substr(0, 2047))},
         "[S]\r\nk=" + kLong + "\r\n"},
        {"a file without a line end at its end, and with bare line feeds", "lf.ini", "[S]\nk=v",
         {read("S", "k", "", "v"), write("S", "j", "w"), read("S", "j", "", "w")},
         "[S]\nk=v\nj=w\n", "[S]\r\nk=v\r\nj=w\r\n",
         "Wine writes the whole file anew with CR LF line ends; ours keeps the file's own"},
        {"the first of two sections or keys wins", "duplicate.ini",
         "[S]\r\nk=first\r\nk=second\r\n[S]\r\nk=third\r\nj=other\r\n",
         {read("S", "k", "", "first"), read("S", "j", "none", "none")},
         "[S]\r\nk=first\r\nk=second\r\n[S]\r\nk=third\r\nj=other\r\n"},
    };
}

std::string printable(const std::string &bytes)
{
    std::string out;
    // The unsigned type matters: a signed char from 0x80 up would be negative, pass for a control
    // character and index hex out of range. Byte 0xEF gives 14 and 15, printed as \xEF. A line
    // feed is shown as \n and followed by a real break, so that a failure message lists the file
    // line by line.
    for (unsigned char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n\n";
        else if (c < 0x20 || c >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else out += char(c);
    }
    return out;
}

} // namespace

TEST(IniDifferential, OneTableForEveryBackEnd)
{
#ifdef _WIN32
    // Files are Windows-1251 text, read through the ANSI code page (Wine takes it from the
    // locale: ru_RU.UTF-8).
    ASSERT_EQ(GetACP(), 1251u) << "the ANSI code page must be Windows-1251";
#endif
    // False on Linux and on real Windows, so both are held to the same results; the Wine values
    // replace them only under Wine.
    const bool wine = platformtest::UnderWine();
    for (const Case &c : Table()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, deleted at the end of the round, so no case sees a file that
        // another one left.
        TempFolder folder;
        const auto file = folder / c.file;
        // Without initial content the file is not created at all, which is a different start from
        // an empty file.
        if (c.initial)
            WriteBytes(file, *c.initial);
        for (size_t i = 0; i < c.ops.size(); ++i) {
            const Op &op = c.ops[i];
            // The cases repeat the same few section and key names, so the index tells which step
            // failed.
            SCOPED_TRACE("operation " + std::to_string(i) + " " + op.sect + "/" + op.key);
            switch (op.kind) {
            case Op::Read:
                EXPECT_EQ(ini::ReadString(file, op.sect, op.key, op.value),
                          wine && op.wine ? *op.wine : op.expect);
                break;
            case Op::ReadInt:
                EXPECT_EQ(ini::ReadInteger(file, op.sect, op.key, op.intDefault), op.intExpect);
                break;
            case Op::Write:
                EXPECT_TRUE(ini::WriteString(file, op.sect, op.key, op.value));
                break;
            }
        }
        std::error_code error;
        // No expected bytes means that the operations must not have created the file. The error
        // code keeps exists from throwing; the continue is needed because c.bytes is dereferenced
        // below.
        if (!c.bytes) {
            EXPECT_FALSE(std::filesystem::exists(file, error));
            continue;
        }
        // Wine's bytes are used only where the case gives them. A case such as the Cyrillic one
        // differs in its reads alone, so its file must match the common bytes under Wine too.
        const std::string expected = wine && c.wineBytes ? *c.wineBytes : *c.bytes;
        EXPECT_EQ(printable(ReadBytes(file)), printable(expected));
    }
}

// Checks the table itself and touches no file, so a missing reason shows up on every system and
// not just under Wine.
TEST(IniDifferential, EveryWineDifferenceHasItsReason)
{
    for (const Case &c : Table()) {
        bool differs = c.wineBytes.has_value();
        for (const Op &op : c.ops)
            differs = differs || op.wine.has_value();
        // Equality checks both directions: a difference without a reason fails, and so does a
        // reason left over after its last difference was removed.
        EXPECT_EQ(differs, c.wineReason != nullptr) << c.name;
    }
}
