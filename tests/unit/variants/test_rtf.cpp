// The tapescript reader: rich text into the text box's document.
#include "RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Characters of the document with their bold/italic marks: "*bold*", "_italic_".
QString Marked(const QTextDocument &doc)
{
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The bar stands between paragraphs, so a text ending in \par gives a trailing bar for the
        // empty paragraph after it.
        if (block != doc.begin())
            out += QLatin1Char('|');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of characters with one format. Text that is both bold and italic
            // comes out as "*_x_*", since the italic marks are put on first.
            const QTextFragment f = it.fragment();
            QString t = f.text();
            if (f.charFormat().fontItalic())
                t = QLatin1Char('_') + t + QLatin1Char('_');
            if (f.charFormat().fontWeight() >= QFont::Bold)
                t = QLatin1Char('*') + t + QLatin1Char('*');
            out += t;
        }
    }
    return out;
}

QString Read(const QByteArray &rtf)
{
    QTextDocument doc;
    ReadRtfInto(rtf, &doc);
    return Marked(doc);
}

} // namespace

// Bold set inside a group ends with the group. One space after a control word belongs to the word,
// so of the two after \i the second is text and lands inside the italic marks.
TEST(Rtf, ParagraphsGroupsBoldItalic)
{
    EXPECT_EQ(Read("{\\rtf1\\ansi{\\b Assistant:} Hello{\\i  there}.\\par\r\nYou: \\b0 Hi\\b !\\par}"),
              QStringLiteral("*Assistant:* Hello_ there_.|You: Hi*!*|"));
}

TEST(Rtf, CodePagesHexAndUnicode)
{
    // Document code page 1251; font 1 is Western (charset 0); \u with its fallback skipped.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}"
        "{\\f1\\fnil\\fcharset0 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f1 caf\\'e9 "
        "\\f0\\u1071?\\uc2\\u1041xx.\\par}";
    EXPECT_EQ(Read(rtf), QStringLiteral("Привет café ЯБ.|"));
}

TEST(Rtf, UnknownDestinationsAndEscapesAreHandled)
{
    const QByteArray rtf =
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
        "{\\info{\\title Secret}}{\\*\\generator Writer 1.0;}{\\*\\unknownthing hidden}"
        "a\\{b\\}c\\\\d\\tab e\\line f{\\pict\\bin3 {}x}g}";
    QTextDocument doc;
    ReadRtfInto(rtf, &doc);
    // \bin3 takes the next three bytes raw, so the braces in "{}x" do not count as a group and
    // only the brace after them closes the picture. \line becomes U+2028, which toPlainText
    // returns as a newline, hence the replacement in the expected text.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("a{b}c\\d\te\u2028fg").replace(QChar(0x2028), QChar('\n')));
}

TEST(Rtf, FieldResultsAndTableCellsAreText)
{
    QTextDocument doc;
    ReadRtfInto("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt site}}\\par"
                "\\trowd A\\cell B\\cell\\row}", &doc);
    // The field's instruction is hidden and only its result shown. \cell gives a tab and \row a
    // new paragraph.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("site\nA\tB\t\n"));
}

TEST(Rtf, BrokenInputNeverCrashes)
{
    const QByteArray inputs[] = {"{\\rtf1 unclosed {\\b group", "{\\rtf1 }}}}} extra", "{\\rtf1 \\'",
                                 "{\\rtf1 \\u", "{\\rtf1 \\bin999999 x}", "plain text, not rtf",
                                 QByteArray(), "{\\rtf1 \\u-4064? \\fs99999999999999}"};
    for (const QByteArray &in : inputs) {
        QTextDocument doc;
        ReadRtfInto(in, &doc);
        SUCCEED();
    }
    // One document takes both reads, so the second must replace the first text. Input without an
    // RTF header is shown as it is, and text in unclosed groups is kept.
    QTextDocument doc;
    ReadRtfInto("plain text", &doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plain text"));
    ReadRtfInto("{\\rtf1 unclosed {\\b group", &doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("unclosed group"));
}

TEST(Rtf, ALongParagraphIsReadWholeInOneEditWithoutUndoSteps)
{
    // One paragraph of 20 000 formatted runs (the speed of this is bench_rtf's concern).
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
    QString expected;
    for (int i = 0; i < 10000; ++i) {
        rtf += "{\\b A}\\'e6 ";
        expected += QStringLiteral("Aж ");
    }
    rtf += "}";
    QTextDocument doc;
    int edits = 0;
    // The signal comes once per finished edit block, so inserting the runs one by one would count
    // thousands.
    QObject::connect(&doc, &QTextDocument::contentsChange, [&](int, int, int) { ++edits; });
    ReadRtfInto(rtf, &doc);
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.toPlainText(), expected);
    EXPECT_LE(edits, 2); // the clearing and the one edit block
    // The reading leaves nothing to undo, yet undo is still switched on afterwards, as in a new
    // document.
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}
