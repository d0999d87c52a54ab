#pragma once
#include <QLabel>
#include <QPixmap>
#include <string>

namespace tamsor::toolkit {

// A picture with a tag text. Presses are reported for the boxes that take clicks.
// Every setter and getter may be called from any thread.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, const std::string& name, QRect geometry);

    void SetPicture(const QPixmap& picture);
    // The cache key of the picture shown, so tests and handlers can tell pictures apart.
    qint64 PictureKey() const;
    void SetTag(const std::string& tag);
    std::string Tag() const;
    void SetVisible(bool visible);

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::string tag_;
};

}  // namespace tamsor::toolkit
