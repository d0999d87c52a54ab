#include "platform/system/x11_key_states.h"
// Qt's headers (in this one) go before Xlib's, which define Bool and Status.
#include "platform/system/x11_raw_key_watch.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tamsor::platform {

namespace {

struct KeyMapping {
    int virtualKey;
    KeySym keysym;
};

// Virtual keys that have a fixed key symbol. Shift, Ctrl and Alt count either
// side, as the generic codes 16-18 do; the sided codes 160-165 count one side.
constexpr KeyMapping kFixedKeys[] = {
    {8, XK_BackSpace},     {9, XK_Tab},         {13, XK_Return},        {13, XK_KP_Enter},
    {16, XK_Shift_L},      {16, XK_Shift_R},    {17, XK_Control_L},     {17, XK_Control_R},
    {18, XK_Alt_L},        {18, XK_Alt_R},      {19, XK_Pause},         {20, XK_Caps_Lock},
    {27, XK_Escape},       {32, XK_space},      {33, XK_Prior},         {34, XK_Next},
    {35, XK_End},          {36, XK_Home},       {37, XK_Left},          {38, XK_Up},
    {39, XK_Right},        {40, XK_Down},       {44, XK_Print},         {45, XK_Insert},
    {46, XK_Delete},       {91, XK_Super_L},    {92, XK_Super_R},       {93, XK_Menu},
    {106, XK_KP_Multiply}, {107, XK_KP_Add},    {109, XK_KP_Subtract},  {110, XK_KP_Decimal},
    {111, XK_KP_Divide},   {144, XK_Num_Lock},  {145, XK_Scroll_Lock},  {160, XK_Shift_L},
    {161, XK_Shift_R},     {162, XK_Control_L}, {163, XK_Control_R},    {164, XK_Alt_L},
    {165, XK_Alt_R},       {186, XK_semicolon}, {187, XK_equal},        {188, XK_comma},
    {189, XK_minus},       {190, XK_period},    {191, XK_slash},        {192, XK_grave},
    {219, XK_bracketleft}, {220, XK_backslash}, {221, XK_bracketright}, {222, XK_apostrophe},
};

}  // namespace

X11KeyStates::X11KeyStates() = default;

X11KeyStates::~X11KeyStates() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

bool X11KeyStates::Available() {
    OpenOnce();
    return available_;
}

void X11KeyStates::OpenOnce() {
    if (opened_) {
        return;
    }
    opened_ = true;
    display_ = XOpenDisplay(nullptr);
    available_ = display_ != nullptr;
    if (available_) {
        BuildKeyTable();
    }
}

void X11KeyStates::BuildKeyTable() {
    const auto add = [this](int virtualKey, KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        if (code != 0) {
            keyCodes_[static_cast<size_t>(virtualKey)].push_back(code);
        }
    };
    for (const KeyMapping& mapping : kFixedKeys) {
        add(mapping.virtualKey, mapping.keysym);
    }
    for (int i = 0; i < 26; ++i) {
        add('A' + i, XK_a + i);
    }
    for (int i = 0; i < 10; ++i) {
        add('0' + i, XK_0 + i);
        add(96 + i, XK_KP_0 + i);  // the keypad digits, as with Num Lock on
    }
    for (int i = 0; i < 24; ++i) {
        add(112 + i, XK_F1 + i);
    }
}

void X11KeyStates::Read(std::array<bool, 256>& down) {
    down.fill(false);
    OpenOnce();
    if (available_ && display_ == nullptr) {
        display_ = XOpenDisplay(nullptr);
    }
    if (display_ == nullptr) {
        return;
    }
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    for (size_t virtualKey = 0; virtualKey < keyCodes_.size(); ++virtualKey) {
        for (const unsigned char code : keyCodes_[virtualKey]) {
            if ((static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1) {
                down[virtualKey] = true;
            }
        }
    }
}

std::unique_ptr<KeyWatch> X11KeyStates::Watch(Changed changed) {
    if (!Available()) {
        return nullptr;
    }
    // The watch takes this connection (or a new one) and closes it in the end.
    _XDisplay* display = display_ != nullptr ? display_ : XOpenDisplay(nullptr);
    display_ = nullptr;
    return X11RawKeyWatch::Open(display, keyCodes_, std::move(changed));
}

}  // namespace tamsor::platform
