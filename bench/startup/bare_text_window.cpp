// A second anchor of the start-up figures, for reference: the bare window with
// the sign-in window's text controls (two edit boxes and two captions in
// Chinese), so that the cost of showing text at all (the font configuration,
// a Chinese font, the accessibility bridge that text changes wake) is seen apart
// from the program's own.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(349, 455);
    window.setWindowTitle(QStringLiteral("Tamsor"));
    auto* account = new QLineEdit(&window);
    account->setGeometry(59, 222, 262, 22);
    account->setPlaceholderText(QStringLiteral("账号"));
    auto* password = new QLineEdit(&window);
    password->setGeometry(61, 276, 262, 22);
    password->setPlaceholderText(QStringLiteral("密码"));
    password->setEchoMode(QLineEdit::Password);
    auto* remember = new QLabel(QStringLiteral("记住密码"), &window);
    remember->setGeometry(29, 318, 80, 20);
    auto* autoLogin = new QLabel(QStringLiteral("自动登录"), &window);
    autoLogin->setGeometry(242, 318, 80, 20);
    window.show();
    return QApplication::exec();
}
