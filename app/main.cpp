#include <QApplication>

#include "app/login_window.h"
#include "app/process.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tamsor::app::Process process(
        tamsor::platform::MakePlatform(tamsor::platform::Configuration::FromEnvironment()));
    tamsor::app::LoginWindow loginWindow(process);
    loginWindow.Load();
    return QApplication::exec();
}
