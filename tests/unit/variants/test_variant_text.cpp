// The line format of "VariantText.xml".
#include "Ansi.h"
#include "TestSupportCore.h"
#include "VariantContent.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a file from lines joined with `eol`, ending with `eol`.
QByteArray Lines(const QStringList &lines, const char *eol = "\n")
{
    QByteArray bytes;
    // The last line gets its line end too, and an empty list gives no bytes at all.
    for (const QString &line : lines)
        bytes += EncodeAnsi(line) + eol;
    return bytes;
}

// A well-formed file; each section given as its lines.
QStringList Variant(const QStringList &task1, const QStringList &text, const QStringList &task2,
                    const QStringList &task3, const QStringList &questions)
{
    QStringList l{"h1", "h2", "h3", "h4", "h5"};
    // The skipped lines are part of the format: five at the top, one before the reading text,
    // three before task 2, two before task 3 and one before the questions. Tests find these lines
    // by their text, and "s1", "s2" and "skip" occur twice, so a search from the front finds the
    // earlier one.
    l << task1 << "<EndTask" << "skip" << text << "<EndText" << "s1" << "s2" << "s3" << task2
      << "<EndTask" << "s1" << "s2" << task3 << "<EndTask" << "skip" << questions << "<EndQuestions";
    return l;
}

} // namespace

// Wording lines are glued together as they stand, so a space between words must be in the line
// itself: "Octo" and "puses have " become one word. Questions stay separate, and an empty line
// among them is an entry of its own.
TEST(VariantText, SectionsJoinWithoutSeparatorAndQuestionsKeepLines)
{
    const VariantContent c = ParseVariantText(Lines(Variant(
        {"You are going to ", "read a text."}, {"Octo", "puses have ", "three hearts."},
        {"Задание 2 ", "по телефону."}, {"Give a talk"}, {"Why?", "", "How often?"})));
    EXPECT_EQ(c.Task1Wording, QStringLiteral("You are going to read a text."));
    EXPECT_EQ(c.ReadingText, QStringLiteral("Octopuses have three hearts."));
    EXPECT_EQ(c.Task2Wording, QStringLiteral("Задание 2 по телефону."));
    EXPECT_EQ(c.Task3Wording, QStringLiteral("Give a talk"));
    EXPECT_EQ(c.Task3Questions, (QStringList{"Why?", "", "How often?"}));
}

// A marker directly at the start of a section gives an empty text, and for the questions an empty
// list, not a list with one empty string.
TEST(VariantText, EmptySectionsAndEmptyLinesInsideText)
{
    const VariantContent c = ParseVariantText(Lines(Variant({}, {"a", "", "b"}, {}, {}, {})));
    EXPECT_TRUE(c.Task1Wording.isEmpty());
    EXPECT_EQ(c.ReadingText, QStringLiteral("ab"));
    EXPECT_TRUE(c.Task2Wording.isEmpty());
    EXPECT_TRUE(c.Task3Wording.isEmpty());
    EXPECT_TRUE(c.Task3Questions.isEmpty());
}

// A marker counts only as a whole line in its exact spelling. A space before or after it, or
// another letter case, turns it into ordinary text.
TEST(VariantText, NearMarkersAreTextAndMarkersInSkippedLinesAreSkipped)
{
    QStringList l = Variant({"<EndTask ", "<endtask", " <EndTask"}, {"x"}, {"y"}, {"z"},
                            {"<EndQuestions ", "<ENDQUESTIONS"});
    // Every skipped line holds a marker.
    for (int i : {0, 1, 2, 3, 4})
        l[i] = "<EndTask";
    l[l.indexOf("x") - 1] = "<EndText";        // the line skipped before the reading text
    // The search finds the first "s1", before task 2; the pair before task 3 keeps its text.
    l[l.indexOf("s1")] = "<EndTask";             // lines skipped before task 2
    l[l.indexOf("s2")] = "<EndTask";
    l[l.lastIndexOf("skip")] = "<EndQuestions"; // the line skipped before the questions
    const VariantContent c = ParseVariantText(Lines(l));
    EXPECT_EQ(c.Task1Wording, QStringLiteral("<EndTask <endtask <EndTask"));
    EXPECT_EQ(c.ReadingText, QStringLiteral("x"));
    EXPECT_EQ(c.Task3Questions, (QStringList{"<EndQuestions ", "<ENDQUESTIONS"}));
}

// The carriage return is dropped inside a line as well: "tex\rt" reads as "text". The remaining
// sections are compared between the two line endings.
TEST(VariantText, CrLfEqualsLfAndLoneCrIsDropped)
{
    const QStringList l = Variant({"one", "two"}, {"tex\rt"}, {"w"}, {"p"}, {"q1", "q2"});
    const VariantContent lf = ParseVariantText(Lines(l, "\n"));
    const VariantContent crlf = ParseVariantText(Lines(l, "\r\n"));
    EXPECT_EQ(lf.ReadingText, QStringLiteral("text"));
    EXPECT_EQ(crlf.Task1Wording, lf.Task1Wording);
    EXPECT_EQ(crlf.ReadingText, lf.ReadingText);
    EXPECT_EQ(crlf.Task3Questions, lf.Task3Questions);
}

TEST(VariantText, NothingAfterEndQuestionsIsRead)
{
    QByteArray bytes = Lines(Variant({"a"}, {"b"}, {"c"}, {"d"}, {"q"}));
    // The added bytes hold a second end marker, another section marker and an unfinished line,
    // none of which may alter the one question.
    bytes += "<EndQuestions\nmore\n<EndTask\n\xff\xfe garbage without end";
    const VariantContent c = ParseVariantText(bytes);
    EXPECT_EQ(c.Task3Questions, QStringList{"q"});
}

TEST(VariantText, LastMarkerWithoutLineEndIsEnough)
{
    QByteArray bytes = Lines(Variant({"a"}, {"b"}, {"c"}, {"d"}, {"q"}));
    // Cuts the final newline, so the file ends right after the last marker.
    bytes.chop(1);
    EXPECT_EQ(ParseVariantText(bytes).Task3Questions, QStringList{"q"});
}

TEST(VariantText, Windows1251IsDecoded)
{
    // Lines encodes the text to single bytes first. The letters ё and Ё are tested separately
    // because code page 1251 keeps them outside the run of the other Russian letters.
    const VariantContent c = ParseVariantText(Lines(Variant({"Прочитайте текст."}, {"ёЁ"}, {}, {}, {"Как?"})));
    EXPECT_EQ(c.Task1Wording, QStringLiteral("Прочитайте текст."));
    EXPECT_EQ(c.ReadingText, QStringLiteral("ёЁ"));
    EXPECT_EQ(c.Task3Questions, QStringList{QStringLiteral("Как?")});
}

TEST(VariantText, EarlyEndIsRefusedAtEveryStep)
{
    // With one line in each section the file has 22 lines, so the loop tries 0 to 21 of them,
    // beginning with an empty file.
    const QStringList full = Variant({"a"}, {"b"}, {"c"}, {"d"}, {"q"});
    // Every prefix that stops before the last marker is refused, never read past its end.
    for (qsizetype n = 0; n < full.size(); ++n) {
        const QByteArray bytes = Lines(full.mid(0, n));
        EXPECT_THROW(ParseVariantText(bytes), VariantTextError) << "lines kept: " << n;
    }
    try {
        // Eight lines are the five at the top, "a", its marker and one skipped line. The reading
        // text comes next, so the message must name the marker that ends it.
        ParseVariantText(Lines(full.mid(0, 8)));
        FAIL();
    } catch (const VariantTextError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("<EndText"))) << e.what();
    }
}

// A file that cannot be read throws the same type as a malformed one, so a single handler covers
// both.
TEST(VariantText, MissingFileIsAnInputOutputError)
{
    EXPECT_THROW(ReadVariantTextFile(QStringLiteral("/nonexistent/VariantText.xml")), VariantTextError);
}

TEST(VariantText, HugeTextsAreRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VariantText.xml"));

    // Millions of lines of reading text: larger than any variant, refused by its size.
    QByteArray huge = Lines(Variant({"a"}, {}, {"c"}, {"d"}, {"q"}));
    // Every inserted newline is one empty line of the reading text, about 3 MB in all. They would
    // add nothing to the text, so only the size can be the reason for refusal.
    huge.insert(huge.indexOf("<EndText"), QByteArray(3'000'000, '\n'));
    WriteFileBytes(file, huge);
    try {
        ReadVariantTextFile(file);
        ADD_FAILURE() << "accepted";
    } catch (const VariantTextError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("слишком велик"))) << e.what();
    }

    // Within the size, but far more plan lines than a plan has.
    QStringList questions;
    // Empty lines count towards the limit. One more than the limit is refused, and after
    // removeLast exactly the limit is accepted, which fixes the boundary from both sides.
    for (int i = 0; i < kMaxTask3Questions + 1; ++i)
        questions << QString();
    EXPECT_THROW(ParseVariantText(Lines(Variant({"a"}, {"b"}, {"c"}, {"d"}, questions))), VariantTextError);
    questions.removeLast();
    EXPECT_EQ(ParseVariantText(Lines(Variant({"a"}, {"b"}, {"c"}, {"d"}, questions))).Task3Questions.size(),
              kMaxTask3Questions);

    // A text just within the size is read.
    QByteArray big = Lines(Variant({"a"}, {"b"}, {"c"}, {"d"}, {"q"}));
    // Fills the file to exactly kMaxVariantTextBytes. The filler goes in front of the "b" on its
    // line, and each x is one byte and one character, so the reading text is filler + 1 long.
    const qsizetype filler = kMaxVariantTextBytes - big.size();
    big.insert(big.indexOf("b\n"), QByteArray(filler, 'x'));
    WriteFileBytes(file, big);
    EXPECT_EQ(ReadVariantTextFile(file).ReadingText.size(), filler + 1);
}
