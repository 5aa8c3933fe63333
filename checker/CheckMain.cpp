// orvik-check COMMAND ARGUMENTS...: prints one JSON object on stdout and exits with 0; a bad
// argument or input file ends it with 2 and a message on stderr.
#include "Commands.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int Usage()
{
    std::fputs("usage:\n", stderr);
    for (const checker::Command &command : checker::Commands())
        std::fprintf(stderr, "  orvik-check %s %s\n", command.name, command.usage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString name = args.takeFirst();
    for (const checker::Command &command : checker::Commands()) {
        if (name != QLatin1String(command.name))
            continue;
        if (args.size() != command.arguments)
            return Usage();
        try {
            const QByteArray json = command.run(args);
            std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
            std::fputc('\n', stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "orvik-check: %s\n", error.what());
            return 2;
        }
    }
    std::fprintf(stderr, "orvik-check: unknown command \"%s\"\n", name.toLocal8Bit().constData());
    return Usage();
}
