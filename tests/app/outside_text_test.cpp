// Texts from the service reach the windows as the characters they are: markup
// is never drawn, a huge text is cut on the screen, and the window keeps
// working. Each hostile text is served by the stand-in as the sign-in refusal
// and as the public IP's location.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <cstdio>

#include "platform/toolkit/shown_text.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

struct HostileText {
    std::string name;
    std::string text;
};

void PrintTo(const HostileText& hostile, std::ostream* out) {
    *out << hostile.name;
}

std::string Repeated(const std::string& piece, size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

std::vector<HostileText> HostileTexts() {
    std::string nested;
    for (int depth = 0; depth < 3000; ++depth) {
        nested += "<table><tr><td>";
    }
    nested += "深";
    return {
        {"Picture", "<img src=x.png>归属地"},
        {"Font", "<font size=6 color=red>北京</font> 联通"},
        {"Link", "<a href=\"http://example.invalid/\">点此</a>"},
        {"NestedTables", nested},
        {"OneMegabyte", Repeated("<b>广东省深圳市 电信</b>", size_t{1} << 20)},
        {"ControlCharacters", "\x1b]0;title\x07\x1b[31m红\r\n\tend\x01\x7f"},
    };
}

// `text` as a JSON string, every control character escaped.
std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

class OutsideTextTest : public AppFixture, public ::testing::WithParamInterface<HostileText> {
protected:
    // The label holds the text as given and shows its characters, as plain
    // text, cut only when very long; the window draws and its events flow.
    void ExpectShownAsText(toolkit::TransparentLabel* label, QWidget* window) {
        const std::string& text = GetParam().text;
        EXPECT_EQ(label->Text(), text);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        const QString raw = QString::fromStdString(text);
        const QString shown = label->text();
        if (raw.size() <= toolkit::kLongestShownText) {
            EXPECT_EQ(shown, raw);
        } else {
            EXPECT_LE(shown.size(), toolkit::kLongestShownText + 1);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            EXPECT_TRUE(raw.startsWith(shown.chopped(1)));
        }
        EXPECT_FALSE(window->grab().isNull());
        bool ran = false;
        QTimer::singleShot(0, window, [&ran] { ran = true; });
        EXPECT_TRUE(WaitUntil([&] { return ran; }));
    }
};

TEST_P(OutsideTextTest, SignInRefusalMessage) {
    windows->Start();
    standin.ReplaceBody("/userinfo/", R"({"status": "error", "msg": )" +
                                          JsonString(GetParam().text) +
                                          R"(, "code": 103, "data": ""})");
    SignIn("test", "test123");
    ASSERT_FALSE(windows->Main().IsLoaded());
    ExpectShownAsText(windows->login.透明标签_登录状态, &windows->login);
    EXPECT_TRUE(windows->login.超级按钮_登录->IsEnabled());
}

TEST_P(OutsideTextTest, PublicIpLocation) {
    StartSignedIn();
    standin.SetPublicIpReply("203.0.113.77", GetParam().text);
    QTest::mouseClick(windows->Main().超级按钮_连接, Qt::LeftButton);
    // The two labels are written one after the other from the report's worker:
    // the location (a megabyte, say) may arrive a moment after the address.
    ASSERT_TRUE(WaitUntil([&] {
        return windows->Main().透明标签_当前IP->Text() == "203.0.113.77" &&
               windows->Main().透明标签_归属地->Text() == GetParam().text;
    }));
    ExpectShownAsText(windows->Main().透明标签_归属地, &windows->Main());
}

INSTANTIATE_TEST_SUITE_P(Hostile, OutsideTextTest, ::testing::ValuesIn(HostileTexts()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace tamsor::app
