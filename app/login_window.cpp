#include "app/login_window.h"

namespace tamsor::app {

LoginWindow::LoginWindow(Process& process) : Window("LoginWindow", kSize), process_(process) {}

void LoginWindow::OnCreate() {
    SetCaption("Tamsor");
}

}  // namespace tamsor::app
