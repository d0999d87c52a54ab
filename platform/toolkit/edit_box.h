#pragma once
#include <QLineEdit>
#include <string>

namespace tamsor::toolkit {

// A one-line edit box; `changed` fires on every change of its text, by the user
// or by SetText. Every setter and getter may be called from any thread.
class EditBox : public QLineEdit {
    Q_OBJECT
public:
    EditBox(QWidget* parent, const std::string& name, QRect geometry, const std::string& text = {});

    void SetText(const std::string& text);
    std::string Text() const;
    void SetMasked(bool masked);

Q_SIGNALS:
    void changed();
};

}  // namespace tamsor::toolkit
