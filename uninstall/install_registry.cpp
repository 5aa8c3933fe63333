// orvik_install_registry HIVE KEY NAME VALUE [NAME VALUE ...]
// Writes string values into our registry for the installation script (HIVE: HKEY_CURRENT_USER
// or HKEY_LOCAL_MACHINE). Exit code 1 when a value cannot be written.
#include "Registry.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 4 || args.size() % 2 != 0) {
        std::fputs("usage: orvik_install_registry HIVE KEY NAME VALUE [NAME VALUE ...]\n", stderr);
        return 2;
    }
    registry::Hive hive;
    if (args[0].compare(QStringLiteral("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0)
        hive = registry::Hive::CurrentUser;
    else if (args[0].compare(QStringLiteral("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0)
        hive = registry::Hive::LocalMachine;
    else {
        std::fputs("orvik_install_registry: unknown hive\n", stderr);
        return 2;
    }
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (!registry::WriteValue(hive, args[1].toStdString(), args[i].toStdString(),
                                  {registry::ValueType::String, args[i + 1].toStdString()})) {
            std::fprintf(stderr, "orvik_install_registry: cannot write %s\n", qPrintable(args[i]));
            return 1;
        }
    }
    for (const std::string &notice : registry::TakeNotices())
        std::fprintf(stderr, "orvik_install_registry: %s\n", notice.c_str());
    return 0;
}
