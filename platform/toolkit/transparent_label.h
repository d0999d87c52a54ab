#pragma once
#include <QLabel>
#include <string>

namespace tamsor::toolkit {

// A label without a background of its own; a left-button press is its event.
// Every setter and getter may be called from any thread. Its text is plain text
// (labels show service replies and file contents, never markup of ours), cut
// short on the screen when very long; Text() gives back the text as set.
class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    TransparentLabel(QWidget* parent, const std::string& name, QRect geometry,
                     const std::string& text = {});

    void SetText(const std::string& text);
    std::string Text() const;
    void SetVisible(bool visible);
    bool IsVisible() const;

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Show(const std::string& text);

    std::string text_;
};

}  // namespace tamsor::toolkit
