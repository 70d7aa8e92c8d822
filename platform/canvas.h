#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace dalvira::platform {

// A control that shows a picture at its own size from its top-left corner, and nothing else.
// Every canvas of the program is one of these; the graph keeps its picture here too.
class Canvas : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QImage backdrop READ backdrop WRITE setBackdrop)

public:
    explicit Canvas(QWidget* parent = nullptr);
    QImage backdrop() const { return backdrop_; }
    void setBackdrop(const QImage& picture);
    // A finer rendering of the backdrop (a device pixel ratio above 1) for a dense screen;
    // shown instead of it there, never exported.
    void setDisplayPicture(const QImage& picture);
    // The same, loaded the first time a dense screen shows the canvas: on other screens the
    // finer picture is never decoded nor held.
    void setDisplayPicture(std::function<QImage()> load);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage backdrop_;
    QImage display_;
    std::function<QImage()> loadDisplay_;
};

} // namespace dalvira::platform
