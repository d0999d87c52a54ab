// The anchor of the start-up figures: the least a Qt Widgets program does to
// show a window of the sign-in window's size, built with the program's flags.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(349, 455);
    window.setWindowTitle(QStringLiteral("Tamsor"));
    window.show();
    return QApplication::exec();
}
