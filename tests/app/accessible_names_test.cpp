// Screen readers see every button and option box of the program's windows by
// its text, and the connect button by what a click on it does now.
#include <gtest/gtest.h>

#include <QTest>

#include "app/login_texts.h"
#include "platform/toolkit/image_button.h"
#include "tests/app/app_fixture.h"
#include "vpn/connect_button.h"

namespace tamsor::app {
namespace {

using AccessibleNamesTest = AppFixture;

// Every button of `window` has a name to announce.
void ExpectEveryButtonNamed(const QWidget& window) {
    const QList<toolkit::ImageButton*> buttons = window.findChildren<toolkit::ImageButton*>();
    EXPECT_FALSE(buttons.isEmpty()) << window.objectName().toStdString();
    for (const toolkit::ImageButton* button : buttons) {
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    }
}

TEST_F(AccessibleNamesTest, ButtonsAndOptionBoxesCarryTheirTexts) {
    remoteAccess().SetStepDelay(std::chrono::milliseconds(0));
    windows->Start();
    ExpectEveryButtonNamed(windows->login);
    // A caption with its leading blanks (room for the box) is announced without them.
    EXPECT_EQ(windows->login.rememberBox.box->accessibleName().toStdString(),
              std::string(login_texts::kRememberCaption)
                  .substr(std::string(login_texts::kRememberCaption).find_first_not_of(' ')));
    EXPECT_EQ(windows->login.rememberBox.label->accessibleName(),
              windows->login.rememberBox.box->accessibleName());

    SignIn("test", "test123");
    MainWindow& main = windows->Main();
    ASSERT_TRUE(main.IsLoaded());
    ExpectEveryButtonNamed(main);
    // Options whose text is drawn in the window's picture are named after their labels.
    for (const OptionBox* option :
         {&main.scheduledReconnectBox, &main.autoReconnectBox, &main.killSwitchBox,
          &main.minimiseAfterConnectBox, &main.startWithSystemBox, &main.ensureNewIpBox}) {
        const QString labelName = option->label->objectName();
        EXPECT_EQ(option->box->accessibleName(), labelName.mid(labelName.indexOf(u'_') + 1));
        EXPECT_EQ(option->label->accessibleName(), option->box->accessibleName());
    }

    EXPECT_EQ(main.超级按钮_连接->accessibleName().toStdString(), vpn::kConnectTag);
    QTest::mouseClick(main.超级按钮_连接, Qt::LeftButton);
    ASSERT_EQ(main.超级按钮_连接->Tag(), vpn::kDisconnectTag);
    EXPECT_EQ(main.超级按钮_连接->accessibleName().toStdString(), vpn::kDisconnectTag);

    main.RequestExit();
    ExpectEveryButtonNamed(windows->Confirm());
}

}  // namespace
}  // namespace tamsor::app
