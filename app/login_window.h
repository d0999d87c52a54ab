#pragma once
#include "app/process.h"
#include "platform/toolkit/window.h"

namespace tamsor::app {

// The sign-in window, the program's first window.
class LoginWindow : public toolkit::Window {
    Q_OBJECT
public:
    static constexpr QSize kSize{349, 455};

    explicit LoginWindow(Process& process);

protected:
    void OnCreate() override;

private:
    Process& process_;
};

}  // namespace tamsor::app
