#pragma once
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tamsor::toolkit {

// A frameless window of fixed size that draws its own background picture and can
// be dragged by any place of it that is not a control, and by its title text.
// The drag is the window system's own (a system move), which a Wayland
// compositor honours; only where there is none does the window move itself.
//
// Load() creates the window once: the first call runs the creation handler
// (OnCreate) and shows the window; every later call only shows it again, normal
// (never minimised) and raised, and never runs the handler again.
// Visibility, caption and the minimised state may be set from any thread.
class Window : public QWidget {
    Q_OBJECT
public:
    Window(const std::string& name, QSize size);

    void Load();
    bool IsLoaded() const { return loaded_; }
    // Where a window with an owner opens: centred over the owner each time it
    // is shown (a question), or only the first time, and later where the user
    // left it (a window the user works in beside its owner).
    enum class OwnerPlacement { EachShow, FirstShow };
    // The window this one belongs to: shown, it opens centred over its owner.
    // Without one it opens centred on the screen where the pointer is. On
    // Wayland the compositor places every window instead.
    void SetOwner(QWidget* owner, OwnerPlacement placement = OwnerPlacement::EachShow);

    // A control (the title text) that drags the window as the bare background does.
    void DragBy(QWidget* handle);

    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetMinimised(bool minimised);
    bool IsMinimised() const;
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetBackground(const QPixmap& picture);
    // The picture <name> at the window's size, rendered when the window is first
    // drawn rather than before it is shown.
    void SetBackground(const std::string& pictureName);

    // Runs `work` on the window thread once the window has been drawn for the
    // first time and that drawing has reached the screen, so that start-up work
    // the user does not see first never holds the window back. A window that is
    // not drawn within kFirstPaintBound (shown on another workspace, never
    // shown) runs it then. After the first drawing it runs on the next turn.
    // Call on the window thread.
    void AfterFirstPaint(std::function<void()> work);
    static constexpr std::chrono::milliseconds kFirstPaintBound{250};

protected:
    // The creation handler; runs once, on the window thread, before the window shows.
    virtual void OnCreate() {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BeginDrag(QPointF globalPosition);
    void ContinueDrag(QPointF globalPosition, Qt::MouseButtons buttons);
    void ShowNormalRaised();
    void Unminimise();
    void Place();
    void RunAfterFirstPaint();

    QPixmap background_;
    // A background still to be rendered, by picture name.
    std::string backgroundName_;
    bool loaded_ = false;
    QWidget* owner_ = nullptr;
    OwnerPlacement ownerPlacement_ = OwnerPlacement::EachShow;
    bool placed_ = false;
    // Minimised by the program and not shown by it since: a Wayland compositor
    // never tells whether the window is still minimised, so the window keeps
    // the mark itself. A window the user restored from the taskbar meanwhile is
    // mapped anew once more when shown, which costs a flicker at most.
    bool minimisedHere_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
    bool painted_ = false;
    bool firstPaintBoundSet_ = false;
    std::vector<std::function<void()>> afterFirstPaint_;
};

}  // namespace tamsor::toolkit
