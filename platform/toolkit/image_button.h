#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <array>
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
    // The pictures <stem>_normal, _hot, _disabled and _pressed at `size`, each
    // rendered when the button is first drawn in its state: a button seen only in
    // its normal state never renders the others. A missing one counts as absent.
    void SetPictures(const std::string& stem, QSize size);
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
    enum Face { kNormal, kHot, kDisabled, kPressed };
    // The picture of a face, rendered first if it comes from a stem.
    const QPixmap& Picture(Face face);

    std::array<QPixmap, 4> pictures_;
    // Rendered on demand from "<stem>_<face>" when the stem is not empty.
    std::string stem_;
    QSize stemSize_;
    std::array<bool, 4> rendered_{};
    std::string tag_;
};

}  // namespace tamsor::toolkit
