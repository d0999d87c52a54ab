#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <string>

namespace tamsor::toolkit {

// A button drawn from pictures: normal, hot (under the mouse) and disabled, with
// an optional pressed picture, a tag and an optional caption drawn over them.
// Every setter and getter may be called from any thread.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Pictures {
        QPixmap normal;
        QPixmap hot;
        QPixmap disabled;
        QPixmap pressed;
    };

    ImageButton(QWidget* parent, const std::string& name, QRect geometry);

    void SetPictures(const Pictures& pictures);
    qint64 NormalPictureKey() const;
    void SetTag(const std::string& tag);
    std::string Tag() const;
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Pictures pictures_;
    std::string tag_;
};

}  // namespace tamsor::toolkit
