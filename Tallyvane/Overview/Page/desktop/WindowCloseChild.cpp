#include <QApplication>
#include <QWidget>

#include <cstdio>

// One top-level window titled after the first argument; the program ends when it is closed, and
// says so on standard output.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("child"));
    window.resize(240, 120);
    window.show();
    const int code = application.exec();
    std::fputs("closed\n", stdout);
    return code;
}
