// Reading a tapescript of one long paragraph (480 KB by default, with bold and italic runs and
// Cyrillic \'hh bytes every few words) into a shown rich-text box. Budget: well under a second.
// Prints the figure and fails when the budget is exceeded.
//   bench_rtf [kilobytes]   (QT_QPA_PLATFORM=offscreen works without a display)
#include "RtfReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray LongTapescript(qsizetype kilobytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Tahoma;}}\\f0\\fs24 ";
    const QByteArray words[] = {"Hello, ", "{\\b Speaker:} ", "this is ", "{\\i the survey} ",
                                "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 ", "about ", "\\u1046?", "reading. "};
    for (int i = 0; rtf.size() < kilobytes * 1024; ++i)
        rtf += words[i % 8];
    rtf += "\\par}";
    return rtf;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const qsizetype kilobytes = argc > 1 ? std::atoi(argv[1]) : 480;
    const double budgetMs = 1000.0;
    const QByteArray rtf = LongTapescript(kilobytes);

    QTextEdit box;
    box.setReadOnly(true);
    box.resize(800, 400);
    box.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    ReadRtfInto(rtf, box.document());
    QApplication::processEvents(); // the layout that the box does after the read
    const double ms = double(clock.nsecsElapsed()) / 1e6;

    std::printf("tapescript %lld KB, one paragraph, %d characters: read and laid out in %.0f ms "
                "(budget %.0f ms)\n",
                static_cast<long long>(rtf.size() / 1024), box.document()->characterCount(), ms,
                budgetMs);
    const bool ok = ms < budgetMs;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
