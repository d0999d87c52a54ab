// Pictures named rather than given: a button's faces and a window's background
// are rendered when first drawn, and draw as the pictures given one by one would.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>

#include "platform/toolkit/image_button.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/window.h"

namespace tamsor::toolkit {
namespace {

enum class State { kNormal, kDisabled, kPressed };

struct FaceCase {
    std::string name;
    std::string stem;
    State state;
};

class NamedPicturesTest : public ::testing::TestWithParam<FaceCase> {};

// The picture <stem>_<face> at `size`, null where the asset has none.
QPixmap Face(const std::string& stem, const char* face, QSize size) {
    return LoadPicture(stem + "_" + face, size);
}

QImage Drawn(ImageButton& button, State state) {
    button.setEnabled(state != State::kDisabled);
    button.setDown(state == State::kPressed);
    return button.grab().toImage();
}

TEST_P(NamedPicturesTest, AButtonDrawsEachFaceAsThePicturesGivenOneByOne) {
    const FaceCase& c = GetParam();
    const QSize size(310, 45);
    QWidget parent;
    ImageButton given(&parent, "超级按钮_给定", {0, 0, 310, 45});
    given.SetPictures({Face(c.stem, "normal", size), Face(c.stem, "hot", size),
                       Face(c.stem, "disabled", size), Face(c.stem, "pressed", size)});
    ImageButton named(&parent, "超级按钮_命名", {0, 50, 310, 45});
    named.SetPictures(c.stem, size);

    // A face the assets lack falls back as with given pictures (pressed to hot,
    // disabled to normal).
    EXPECT_EQ(Drawn(named, c.state), Drawn(given, c.state));
    EXPECT_EQ(named.NormalPictureKey(), given.NormalPictureKey());
}

INSTANTIATE_TEST_SUITE_P(
    Faces, NamedPicturesTest,
    ::testing::Values(FaceCase{"LoginNormal", "button_login", State::kNormal},
                      FaceCase{"LoginDisabled", "button_login", State::kDisabled},
                      FaceCase{"LoginPressed", "button_login", State::kPressed},
                      FaceCase{"ConfirmHasNoDisabledFace", "button_confirm", State::kDisabled},
                      FaceCase{"ConfirmHasNoPressedFace", "button_confirm", State::kPressed}),
    [](const ::testing::TestParamInfo<FaceCase>& param) { return param.param.name; });

TEST(NamedBackgroundTest, AWindowDrawsTheNamedPictureAsTheGivenOne) {
    const QSize size(349, 455);
    Window given("GivenWindow", size);
    given.SetBackground(LoadPicture("login_background", size));
    Window named("NamedWindow", size);
    named.SetBackground(std::string("login_background"));
    const QImage drawn = named.grab().toImage();
    EXPECT_EQ(drawn, given.grab().toImage());
    // Not the plain window colour of a window without a background.
    EXPECT_NE(drawn, Window("PlainWindow", size).grab().toImage());
}

}  // namespace
}  // namespace tamsor::toolkit
