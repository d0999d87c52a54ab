#pragma once
#include <QObject>
#include <chrono>
#include <memory>

#include "platform/system/clock.h"

namespace tamsor::toolkit {

// The text caret of every edit box blinks while the user works and stops
// blinking, shown, after a spell without input, as desktops do: a caret left
// blinking in a window nobody types into wakes the program twice a second for
// nothing. The next key press, click or focus change starts it again.
//
// It works through the application's caret flash time, so it governs every edit
// box of the application; keep one at a time. Its time comes from `clock`.
class CaretBlinkTimeout : public QObject {
    Q_OBJECT
public:
    // As long as desktops let a caret blink by default.
    static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(10);

    explicit CaretBlinkTimeout(platform::Clock& clock,
                               std::chrono::milliseconds timeout = kTimeout);
    // Leaves the caret blinking as it found it.
    ~CaretBlinkTimeout() override;
    CaretBlinkTimeout(const CaretBlinkTimeout&) = delete;
    CaretBlinkTimeout& operator=(const CaretBlinkTimeout&) = delete;

    bool Blinking() const { return !resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rest();
    void Wake();

    const std::chrono::milliseconds timeout_;
    // The flash time the application had; 0 when it never blinks anyway.
    const int flashTime_;
    bool resting_ = false;
    std::unique_ptr<platform::ClockTimer> timer_;
};

}  // namespace tamsor::toolkit
