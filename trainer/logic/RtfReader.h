#pragma once
// A small reader for the rich text of tapescripts: groups, paragraphs and line breaks, bold,
// italic, underline, font size, \'hh bytes in the document's (or the font's) code page, \uN
// characters; destinations it does not know are skipped. The result goes into a QTextDocument,
// the rich-text box's own format.
#include <QByteArray>

class QTextDocument;

// Replaces the document's content with the text of the RTF data. Data that is not RTF at all
// (no "{\rtf" at its start) is shown as plain text.
void ReadRtfInto(const QByteArray &rtf, QTextDocument *document);
