// Bakes a picture for the program: decoded into the pixel format a pixmap holds (BakedPicture.h).
// Run: bake_picture <picture.png> <output.pix>
#include "BakedPicture.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bake_picture <picture> <output>\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QByteArray baked = baked::Bake(baked::DecodeForPixmap(input));
    if (baked.isEmpty()) {
        std::fprintf(stderr, "bake_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(baked) != baked.size() || !out.flush()) {
        std::fprintf(stderr, "bake_picture: cannot write %s\n", argv[2]);
        out.remove();
        return 1;
    }
    return 0;
}
