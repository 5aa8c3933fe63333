// The yardstick of the start-up benchmark: a minimal Qt Widgets program whose one window has the
// trainer's main window's size and nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(819, 547);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.show();
    return app.exec();
}
