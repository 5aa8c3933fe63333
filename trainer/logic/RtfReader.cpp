/*
 * Reads RTF into a QTextDocument, keeping paragraphs, bold, italic, underline, font size and the
 * characters of several code pages. ReadRtfInto shows data without an RTF start as plain text and
 * runs the parser over the rest. The parser walks the bytes once: text bytes gather in a buffer,
 * the buffer is decoded into a run, and the run is inserted with one format. A step that changes
 * the format, the group or the paragraph has to flush first, or the waiting text would get the
 * wrong look or place.
 */
#include "RtfReader.h"

#include "Ansi.h"

#include <QHash>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {

// Where a group's content goes: Text is shown, FontTable only feeds the font charsets, and Skip
// drops everything but the length of binary data.
enum class Destination { Text, FontTable, Skip };

// Copied at "{" and dropped at "}", so whatever a group sets ends with it and the outer values
// return without being restored one by one.
struct GroupState {
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // 0: the document's default size
    int font = -1;
    int unicodeSkip = 1; // \ucN
    int fontBeingDefined = -1;
};

// Windows code page of an RTF font charset; 0 means "the document's code page".
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

// Takes a whole stretch of bytes because a character may need two: in Shift_JIS the bytes 83 41
// are one katakana letter, and decoding them singly would break it.
QString DecodeCodePage(const QByteArray &bytes, int codePage)
{
    if (codePage == 1251)
        return DecodeAnsi(bytes);
    QByteArray name;
    switch (codePage) {
    case 437: name = "IBM437"; break;
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "EUC-KR"; break;
    case 950: name = "Big5"; break;
    case 10000: name = "macintosh"; break;
    default: name = "windows-" + QByteArray::number(codePage);
    }
    QStringDecoder decoder(name.constData());
    if (decoder.isValid())
        return decoder.decode(bytes);
    // When Qt has no decoder for the name, each byte becomes the Latin-1 character of the same
    // value, so no text is lost.
    return QString::fromLatin1(bytes);
}

// Groups that hold no text of the document.
bool IsSkippedDestination(const QByteArray &word)
{
    // Compared as whole words and with their case, which is why "mmathPr" keeps its capital.
    static const char *const names[] = {
        "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
        "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "filetbl", "pntext", "pntxta",
        "pntxtb", "bkmkstart", "bkmkend", "nonshppict", "shp", "shpinst", "docvar", "template",
        "annotation", "atnid", "atnauthor", "author", "operator", "title", "subject", "keywords",
        "comment", "doccomm", "company", "xe", "tc", "private", "mmathPr", "panose"};
    for (const char *name : names)
        if (word == name)
            return true;
    return false;
}

class RtfParser {
public:
    RtfParser(const QByteArray &data, QTextDocument *document) : m_data(data), m_cursor(document)
    {
        m_stack.push_back(GroupState{});
    }

    void run()
    {
        // One edit block: the document lays out its text once at the end instead of after
        // every insertion (which made a long paragraph quadratic).
        m_cursor.beginEditBlock();
        parse();
        m_cursor.endEditBlock();
    }

private:
    void parse()
    {
        const qsizetype size = m_data.size();
        while (m_pos < size) {
            const char c = m_data[m_pos++];
            switch (c) {
            case '{':
                flushRun();
                m_stack.push_back(state());
                m_pendingSkip = 0;
                break;
            case '}':
                // Flushed before the pop, while state() still holds the closing group's format.
                flushRun();
                // The bottom state stays even when there are more "}" than "{", since state()
                // needs an element to return.
                if (m_stack.size() > 1)
                    m_stack.pop_back();
                m_pendingSkip = 0;
                break;
            case '\\':
                controlSymbol();
                break;
            case '\r':
            // Raw line breaks only wrap the RTF source; paragraphs come from control words or an
            // escaped line break.
            case '\n':
                break;
            default:
                textByte(c);
            }
        }
        flushRun();
    }

    GroupState &state() { return m_stack.back(); }

    int codePage()
    {
        // Text without a font, or in a font that the table gave no charset, uses the document's
        // code page.
        const auto it = m_fontCharsets.constFind(state().font);
        const int page = it == m_fontCharsets.cend() ? 0 : CodePageOfCharset(*it);
        return page ? page : m_documentCodePage;
    }

    void textByte(char c)
    {
        if (state().destination != Destination::Text)
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        // \ansicpg changes the page without a flush, so bytes gathered before it are decoded here
        // with the page they were written in.
        if (!m_bytes.isEmpty() && m_bytesCodePage != codePage())
            flushBytes();
        m_bytesCodePage = codePage();
        m_bytes += c;
    }

    void text(const QString &s)
    {
        if (state().destination != Destination::Text)
            return;
        // Bytes that came earlier must enter the run first, or the new character would overtake
        // them.
        flushBytes();
        m_run += s;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_run += DecodeCodePage(m_bytes, m_bytesCodePage);
        m_bytes.clear();
    }

    // Inserts the gathered text with the format of the current group.
    void flushRun()
    {
        flushBytes();
        if (m_run.isEmpty())
            return;
        QTextCharFormat format;
        format.setFontWeight(state().bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(state().italic);
        format.setFontUnderline(state().underline);
        // With no size set, the format leaves it out and the document's default applies; \fs24
        // gives 12 points.
        if (state().halfPoints > 0)
            format.setFontPointSize(state().halfPoints / 2.0);
        m_cursor.insertText(m_run, format);
        m_run.clear();
    }

    void newParagraph()
    {
        if (state().destination != Destination::Text)
            return;
        // The waiting text belongs to the paragraph that ends here, so it goes in before the new
        // block.
        flushRun();
        m_cursor.insertBlock();
    }

    void controlSymbol()
    {
        if (m_pos >= m_data.size())
            return;
        const char c = m_data[m_pos];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            controlWord();
            return;
        }
        ++m_pos;
        switch (c) {
        case '\'': {
            const QByteArray hex = m_data.mid(m_pos, 2);
            // Moves on by what was really there, which at the end of the data may be less than two
            // characters; digits that are not hexadecimal are passed over and add nothing.
            m_pos += hex.size();
            bool ok = false;
            const int value = hex.toInt(&ok, 16);
            if (ok)
                textByte(static_cast<char>(value));
            break;
        }
        case '*':
            // Marks a group that a reader may ignore. All of these are ignored, whatever word
            // follows, together with the groups nested in them.
            state().destination = Destination::Skip;
            break;
        case '\\': case '{': case '}':
            textByte(c);
            break;
        case '~':
            text(QString(QChar(0x00A0)));
            break;
        case '_':
            text(QStringLiteral("-"));
            break;
        case '\r': case '\n':
            // After a backslash with CR LF, the CR makes the paragraph and parse() passes over the
            // LF, so only one is made.
            newParagraph();
            break;
        default:
            break; // \- and other symbols show nothing
        }
    }

    void controlWord()
    {
        const qsizetype size = m_data.size();
        const qsizetype start = m_pos;
        while (m_pos < size && ((m_data[m_pos] >= 'a' && m_data[m_pos] <= 'z')
                                || (m_data[m_pos] >= 'A' && m_data[m_pos] <= 'Z')))
            ++m_pos;
        const QByteArray word = m_data.mid(start, m_pos - start);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (m_pos < size && m_data[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            // Further digits are read but not counted in, which keeps the value at 999999999 or
            // less and so within an int.
            if (digits < 9)
                param = param * 10 + (m_data[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        hasParam = digits > 0;
        if (negative)
            param = -param;
        // Just one blank is taken; a second one is text.
        if (m_pos < size && m_data[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the word
        apply(word, hasParam, static_cast<int>(param));
    }

    void apply(const QByteArray &word, bool hasParam, int param)
    {
        // The reference stays valid through the flushes below, because only parse() grows or
        // shrinks the stack.
        GroupState &s = state();
        // Handled ahead of the destination checks, since pictures sit in skipped groups and a
        // brace byte in their data would otherwise upset the group stack.
        if (word == "bin") {
            m_pos += hasParam && param > 0 ? param : 0; // binary data is never text
            return;
        }
        if (s.destination == Destination::Skip)
            return;
        if (s.destination == Destination::FontTable) {
            // In "{\f1\fcharset204 Arial;}" the first word picks font 1 and the second stores 204
            // for it, so later text in \f1 is decoded as code page 1251. The name itself is
            // dropped by textByte().
            if (word == "f")
                s.fontBeingDefined = param;
            else if (word == "fcharset" && s.fontBeingDefined >= 0)
                m_fontCharsets.insert(s.fontBeingDefined, param);
            return;
        }
        if (word == "fonttbl") {
            flushRun();
            s.destination = Destination::FontTable;
        } else if (IsSkippedDestination(word)) {
            flushRun();
            s.destination = Destination::Skip;
        } else if (word == "ansicpg") {
            if (hasParam && param > 0)
                m_documentCodePage = param;
        } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
            newParagraph();
        } else if (word == "line") {
            text(QString(QChar(QChar::LineSeparator)));
        } else if (word == "tab" || word == "cell" || word == "nestcell") {
            text(QStringLiteral("\t"));
        } else if (word == "u" && hasParam) {
            // The parameter is a signed 16-bit number, so values above 32767 are written negative:
            // -4064 + 65536 = 61472, which is U+F020.
            text(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
            m_pendingSkip = s.unicodeSkip;
        } else if (word == "uc") {
            s.unicodeSkip = hasParam && param >= 0 ? param : 1;
        } else if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "fs"
                   || word == "plain" || word == "f") {
            // The run so far is inserted with the old format before any value changes.
            flushRun();
            const bool on = !hasParam || param != 0;
            if (word == "b")
                s.bold = on;
            else if (word == "i")
                s.italic = on;
            else if (word == "ul")
                s.underline = on;
            else if (word == "ulnone")
                s.underline = false;
            else if (word == "fs")
                s.halfPoints = hasParam ? param : 0;
            else if (word == "f")
                s.font = param;
            else {
                s.bold = s.italic = s.underline = false;
                s.halfPoints = 0;
            }
        } else if (word == "emdash") {
            text(QString(QChar(0x2014)));
        } else if (word == "endash") {
            text(QString(QChar(0x2013)));
        } else if (word == "lquote") {
            text(QString(QChar(0x2018)));
        } else if (word == "rquote") {
            text(QString(QChar(0x2019)));
        } else if (word == "ldblquote") {
            text(QString(QChar(0x201C)));
        } else if (word == "rdblquote") {
            text(QString(QChar(0x201D)));
        } else if (word == "bullet") {
            text(QString(QChar(0x2022)));
        }
        // Other words (paragraph and page layout, colours, fonts' details) change nothing shown.
    }

    QByteArray m_data;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    std::vector<GroupState> m_stack;
    QHash<int, int> m_fontCharsets;
    int m_documentCodePage = 1252;
    // Bytes not yet decoded, all of the code page in m_bytesCodePage; m_run holds the decoded text
    // not yet inserted.
    QByteArray m_bytes;
    int m_bytesCodePage = 1252;
    QString m_run;
    int m_pendingSkip = 0;
};

} // namespace

void ReadRtfInto(const QByteArray &rtf, QTextDocument *document)
{
    document->clear();
    // Looks at the very first bytes: with even a blank before the brace, the source is shown as it
    // stands, control words included.
    if (!rtf.startsWith("{\\rtf")) {
        document->setPlainText(DecodeAnsi(rtf));
        return;
    }
    // Reading is no user edit: nothing of it goes onto the undo stack.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    RtfParser parser(rtf, document);
    parser.run();
    document->setUndoRedoEnabled(undo);
}
