#pragma once
// The text that screen readers (AT-SPI) announce for a control whose text is
// drawn in its picture: the part of its given name after the kind, as in
// "超级按钮_登录", which is the text on the button.
#include <string>

namespace tamsor::toolkit {

inline std::string TextOfGivenName(const std::string& name) {
    const size_t separator = name.find('_');
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

}  // namespace tamsor::toolkit
