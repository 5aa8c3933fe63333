/*
 * Checks the INI functions both by what they read back and by the exact bytes they leave in the
 * file. Each test runs with its own fixture, which supplies a scratch folder and the path of a
 * settings file that does not exist until the test writes it. A test either lets the first write
 * create that file or plants bytes of its own, then performs a write, a read or both.
 * IniWriteStringChecked is used where success or failure is itself the point, since IniWriteString
 * gives the caller no result. The last tests also set up links and folder permissions, one of them
 * with the help of a child process without root rights.
 */
#include "Ansi.h"
#include "TestSupport.h"
#include "Tolmira.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Runs `work` without the right to bypass file permissions: as root in a child process that
// has become "nobody", otherwise directly. Its result is returned.
bool RunUnprivileged(const std::function<bool()> &work)
{
    // Root may write whatever the permission bits say, so a folder with mode 0555 would still take
    // new files from it. An ordinary user is already bound by the bits and needs no child.
    if (::geteuid() != 0)
        return work();
    // Giving up root cannot be undone within a process, so it happens in a child and the test
    // program keeps its rights. What `work` changes in memory is lost with the child and only its
    // exit code returns, so callers put their EXPECT around this call and not inside `work`.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group must change first: once the user is no longer root, the process may not change
        // its group any more. A failure here exits with 2, which the parent reports as false, the
        // same as when `work` fails. `_exit` ends the child without running the exit handlers and
        // buffered output it inherited from the test program.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code, so this is checked first and such a child
    // counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct IniFixture : ::testing::Test {
    ScratchEnvironment env;
    // The initializer uses `env`, so this member must stay declared after it: members are built in
    // the order of declaration.
    QString file = env.root() + QStringLiteral("/setting.ini");
};
} // namespace

TEST_F(IniFixture, ReadingAMissingFileGivesTheDefaultAndCreatesNothing)
{
    EXPECT_EQ(IniReadString(file, "options", "ProxyIP", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(IniReadInteger(file, "options", "ProxyPort", 3128), 3128);
    // Both reads above must leave no file behind; only a write may create one.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(IniFixture, WriteCreatesFileSectionAndKeyThenReadsBack)
{
    IniWriteString(file, "options", "Music", "2");
    // The raw bytes fix the layout of a new file: section line first, CRLF after each line, no
    // blanks round the equals sign.
    EXPECT_EQ(ReadFileBytes(file), QByteArray("[options]\r\nMusic=2\r\n"));
    // Section and key are looked up in another case than they were written in.
    EXPECT_EQ(IniReadString(file, "OPTIONS", "music", "0"), "2");
}

TEST_F(IniFixture, CyrillicKeyAndValueRoundTripAsSingleByteText)
{
    const QString key = QStringLiteral("Вариант 1");
    const QString value = QStringLiteral("Вариант первый, ё");
    IniWriteString(file, QStringLiteral("Раздел"), key, value);
    // The lookup uses lower-case Cyrillic names, so ignoring case has to work beyond the ASCII
    // letters.
    EXPECT_EQ(IniReadString(file, QStringLiteral("раздел"), QStringLiteral("вариант 1"), ""), value);
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes, EncodeAnsi(QStringLiteral("[Раздел]\r\nВариант 1=Вариант первый, ё\r\n")));
    // As many bytes as characters means one byte for each letter. In UTF-8 each Cyrillic letter
    // would take two and the sizes would differ.
    EXPECT_EQ(bytes.size(), QStringLiteral("[Раздел]\r\nВариант 1=Вариант первый, ё\r\n").size());
}

TEST_F(IniFixture, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // The write does not fail on a character it cannot store. It puts one question mark in its
    // place, so three characters stay three.
    IniWriteString(file, "s", "k", QStringLiteral("a\u4e2db"));
    EXPECT_EQ(IniReadString(file, "s", "k", ""), "a?b");
}

TEST_F(IniFixture, ValuesAreTrimmedAndCut)
{
    // The blanks before and after the equals sign and at the end of the line belong to neither the
    // key nor the value.
    WriteFileBytes(file, "[options]\r\nVerUpdate = True \r\nLong=" + QByteArray(3000, 'x') + "\r\n");
    EXPECT_EQ(IniReadString(file, "options", "VerUpdate", "False"), "True");
    // Of the 3000 characters in the file a read returns 2047, so longer values cannot be fetched
    // whole.
    EXPECT_EQ(IniReadString(file, "options", "Long", "").size(), 2047);
}

TEST_F(IniFixture, EmptyValueBeatsANonEmptyDefault)
{
    // A key that is present with nothing after the equals sign differs from a missing key: only
    // the missing one yields the default.
    IniWriteString(file, "options", "ProxyLogin", "");
    EXPECT_EQ(IniReadString(file, "options", "ProxyLogin", "fallback"), "");
}

TEST_F(IniFixture, IntegerRules)
{
    // The default of -1 marks text that is refused, and no row has -1 as its real value. The whole
    // text must be a number: "12a" gives -1 and not 12, "0x" lacks digits, and 99999999999 is
    // beyond the 32-bit maximum of 2147483647. Blanks at the ends are allowed.
    const struct {
        const char *text;
        int expected;
    } cases[] = {{"3128", 3128}, {"-7", -7}, {"+5", 5}, {"0x10", 16}, {"0X1f", 31},
                 {"12a", -1},    {"", -1},   {"abc", -1}, {"0x", -1},  {"0xg1", -1},
                 {" 42 ", 42},   {"99999999999", -1}};
    for (const auto &c : cases) {
        // Every round writes the same key, so from the second row on the value of the row before
        // is replaced, also by an empty one.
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
    // The stored spelling "x" survives a write to "X", and the blank line still separates [a] from
    // [b]. No blank line is put before the new section.
    EXPECT_EQ(ReadFileBytes(file),
              QByteArray("[a]\r\nx=10\r\ny=2\r\nw=4\r\n\r\n[b]\r\nz=3\r\n[c]\r\nq=5\r\n"));
}

TEST_F(IniFixture, FirstSectionAndFirstKeyWin)
{
    // The lines end in LF alone, and the changed line must keep that ending instead of getting
    // CRLF.
    WriteFileBytes(file, "[s]\nk=first\nk=second\n[S]\nk=third\n");
    EXPECT_EQ(IniReadString(file, "s", "k", ""), "first");
    IniWriteString(file, "s", "k", "new");
    // The write has to change the same line the read finds. If it changed the second "k" or the
    // one in [S], the next read would still return "first".
    EXPECT_EQ(ReadFileBytes(file), QByteArray("[s]\nk=new\nk=second\n[S]\nk=third\n"));
}

TEST_F(IniFixture, GarbageByteOrderMarksAndLongLinesDoNotHurt)
{
    // The three mark bytes stand directly before the bracket and must not hide the first section's
    // name.
    QByteArray garbage("\xEF\xBB\xBF[options]\r\n");
    // A section line without its closing bracket still starts a section, so Music falls under
    // "broken" and not under "options".
    garbage += QByteArray(100000, '#') + "\r\n=novalue\r\n\x01\x02\x03\r\n[broken\r\nMusic=3\r\n";
    WriteFileBytes(file, garbage);
    EXPECT_EQ(IniReadString(file, "options", "Music", "0"), "0"); // Music is in section "broken"
    EXPECT_EQ(IniReadString(file, "broken", "Music", "0"), "3");
    // The line "=novalue" counts as a key with an empty name, and asking for the empty name finds
    // it.
    EXPECT_EQ(IniReadString(file, "options", "", "d"), "novalue");

    // UTF-16 files with a byte-order mark are read too.
    const QString wide = QStringLiteral("[options]\r\nProxyIP=10.0.0.1\r\n");
    // These two bytes announce little-endian UTF-16, so the loop appends the low byte of each
    // character first: "[" becomes 5B 00.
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
    // This call only has to return without throwing. The checked call below does the same write
    // and reports the failure.
    IniWriteString(missing, "options", "Music", "1");
    EXPECT_FALSE(IniWriteStringChecked(missing, "options", "Music", "1"));
    EXPECT_EQ(IniReadString(missing, "options", "Music", "0"), "0");
}

// The same operations as Windows' private-profile functions do them: each case is a file as it
// stands, one write (or none), then the file's bytes and a read.
TEST_F(IniFixture, FilesAreKeptAsWindowsKeepsThem)
{
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    // In UTF-8 this letter is the two bytes C3 A9. Read as single-byte text they would give two
    // characters, so the row that reads it back shows whether the mark is respected.
    const QByteArray eAcuteUtf8 = QStringLiteral("é").toUtf8();
    const QByteArray zheUtf8 = QStringLiteral("ж").toUtf8();
    // A row without `writeKey` plants `before` and only reads. A row with one also compares the
    // whole file with `after`, which catches changes to lines the write had no business with. All
    // rows use section "s" and read with the default "none", so a `read` of "none" means the key
    // must not exist, as for "evil" after a value with line breaks.
    const struct Case {
        const char *what;
        QByteArray before;
        const char *writeKey; // nullptr: no write
        QString writeValue;
        QByteArray after; // the file after the write (ignored without a write)
        const char *readKey;
        QString read;
    } cases[] = {
        {"double quotes are dropped, the blank inside stays", "[s]\r\nk=\"q \"\r\n", nullptr, {}, {},
         "k", QStringLiteral("q ")},
        {"single quotes are dropped", "[s]\r\nk= 'x y' \r\n", nullptr, {}, {}, "k", QStringLiteral("x y")},
        {"an unpaired quote stays", "[s]\r\nk=\"open\r\n", nullptr, {}, {}, "k", QStringLiteral("\"open")},
        {"mixed quotes stay", "[s]\r\nk=\"a'\r\n", nullptr, {}, {}, "k", QStringLiteral("\"a'")},
        {"a lone quote stays", "[s]\r\nk=\"\r\n", nullptr, {}, {}, "k", QStringLiteral("\"")},
        {"a UTF-8 file keeps its mark and encoding", utf8Bom + "[s]\r\nname=" + eAcuteUtf8 + "\r\n", "k",
         QStringLiteral("ж"), utf8Bom + "[s]\r\nname=" + eAcuteUtf8 + "\r\nk=" + zheUtf8 + "\r\n", "name",
         QStringLiteral("é")},
        {"a changed value in a UTF-8 file is UTF-8", utf8Bom + "[s]\nk=1\n", "k", QStringLiteral("ж"),
         utf8Bom + "[s]\nk=" + zheUtf8 + "\n", "k", QStringLiteral("ж")},
        {"untouched lines keep their bytes and own line ends",
         "[s]\nA=1\r\nB=\x98\xff x \n;\x01 comment\r\n[t]\nC=3", "A", QStringLiteral("2"),
         "[s]\nA=2\r\nB=\x98\xff x \n;\x01 comment\r\n[t]\nC=3", "B", QStringLiteral("\u0098я x")},
        {"a key added after a last line without line end", "[s]\r\nA=1", "B", QStringLiteral("2"),
         "[s]\r\nA=1\r\nB=2\r\n", "A", QStringLiteral("1")},
        {"a line break in a value adds no line", "[s]\r\n", "k", QStringLiteral("a\r\nevil=1\nb\rc"),
         "[s]\r\nk=a evil=1 b c\r\n", "evil", QStringLiteral("none")},
        {"a line break in a key adds no line", "", "x\n[t]", QStringLiteral("1"), "[s]\r\nx [t]=1\r\n", "x [t]",
         QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, c.before);
        if (c.writeKey) {
            EXPECT_TRUE(IniWriteStringChecked(file, "s", QString::fromUtf8(c.writeKey), c.writeValue));
            // Comparing bytes shows that untouched lines are not decoded and encoded again, and
            // that mixed LF and CRLF endings are not made uniform.
            EXPECT_EQ(ReadFileBytes(file), c.after);
        }
        EXPECT_EQ(IniReadString(file, "s", QString::fromUtf8(c.readKey), "none"), c.read);
    }
}

TEST_F(IniFixture, AWriteReplacesAPlantedLinkAndNeverWritesThroughIt)
{
    const QString outside = env.root() + QStringLiteral("/elsewhere/secret.txt");
    WriteFileBytes(outside, "secret");
    // Without the link the checks below would pass for the wrong reason, so the test stops here if
    // it cannot be made.
    ASSERT_TRUE(QFile::link(outside, file));
    EXPECT_TRUE(IniWriteStringChecked(file, "options", "Music", "2"));
    // The link itself gives way to a regular file, so the new contents never travel through it to
    // the target.
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(ReadFileBytes(file), QByteArray("[options]\r\nMusic=2\r\n"));
    // The target lies in a subfolder, so the file count below sees only setting.ini and anything a
    // write left next to it.
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("secret"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(env.root()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(IniFixture, AWritableFileInAFolderThatTakesNoNewFilesIsWrittenInPlace)
{
    const QString folder = env.root() + QStringLiteral("/locked");
    const QString locked = folder + QStringLiteral("/setting.ini");
    const QString outside = env.root() + QStringLiteral("/elsewhere.ini");
    WriteFileBytes(locked, "[options]\r\nMusic=1\r\n");
    WriteFileBytes(outside, "[options]\r\nMusic=1\r\n");
    // Both files and the link must exist before the folder's mode becomes 0555, because nothing
    // can be added to it afterwards. The scratch root gets 0755 so that the unprivileged child can
    // reach the folder at all, and the files get 0666 so that it may write to them.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.ini")));
    ::chmod(QFile::encodeName(env.root()).constData(), 0755);
    ::chmod(QFile::encodeName(locked).constData(), 0666);
    ::chmod(QFile::encodeName(outside).constData(), 0666);
    ::chmod(QFile::encodeName(folder).constData(), 0555);

    // No new file can be made beside this one, so replacing it by a fresh copy is impossible and
    // the write has to go into the existing file.
    EXPECT_TRUE(RunUnprivileged([&] { return IniWriteStringChecked(locked, "options", "Music", "3"); }));
    EXPECT_EQ(ReadFileBytes(locked), QByteArray("[options]\r\nMusic=3\r\n"));
    // A link is never written in place: the write fails and the file it points to stays.
    EXPECT_FALSE(RunUnprivileged([&] {
        // The link's target is writable for everyone, so a refusal here comes from the link and
        // not from missing rights to the file.
        return IniWriteStringChecked(folder + QStringLiteral("/link.ini"), "options", "Music", "3");
    }));
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("[options]\r\nMusic=1\r\n"));
    // The two entries are setting.ini and link.ini, so neither attempt left a temporary file.
    // Afterwards the folder becomes writable again, without which its contents could not be
    // deleted by an ordinary user.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
