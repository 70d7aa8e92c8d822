#pragma once

#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

namespace dalvira::platform {

// What the graph and its printed page are drawn with: a current colour, a pen of separate
// width and height, a font by name and size, and a few primitives, in layout units.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;
    virtual void setColour(int red, int green, int blue) = 0;
    virtual void setPenWidth(int width) = 0;
    virtual void setPenHeight(int height) = 0;
    virtual void setFontName(const QString& name) = 0;
    virtual void setFontSize(int size) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    // Text with the left end of its baseline at (x, y), never wrapped.
    virtual void drawText(const QString& text, int x, int y) = 0;
    // The picture at its own size, its top-left corner at (x, y); a null picture draws nothing.
    virtual void drawPicture(const QImage& picture, int x, int y) = 0;
    virtual void fillRect(int left, int top, int width, int height) = 0;
    virtual void setPixel(int x, int y) = 0;
};

// The surface over a QPainter: an offscreen picture or a printer page. A 1 x 1 pen draws the
// toolkit's plain one-pixel line; a thicker pen is a width x height rectangle whose top-left
// corner the line drags from end to end. On a surface finer than the layout's unit (a printer
// page, a picture for a high-density screen) the plain line is one unit wide, like the pixels.
class PainterSurface final : public DrawingSurface {
public:
    explicit PainterSurface(QPainter& painter);
    void setColour(int red, int green, int blue) override;
    void setPenWidth(int width) override { penWidth_ = width; }
    void setPenHeight(int height) override { penHeight_ = height; }
    void setFontName(const QString& name) override;
    void setFontSize(int size) override;
    void drawLine(int x1, int y1, int x2, int y2) override;
    void drawText(const QString& text, int x, int y) override;
    void drawPicture(const QImage& picture, int x, int y) override;
    void fillRect(int left, int top, int width, int height) override;
    void setPixel(int x, int y) override;

private:
    void applyFont();

    QPainter& painter_;
    bool pixelExact_;
    int penWidth_ = 1;
    int penHeight_ = 1;
    QString fontName_ = "System";
    int fontSize_ = 12;
};

// A white 32-bit picture of the given layout size. At scale 1 (device pixel ratio 1) drawing on
// it is pixel-exact; a larger scale gives a sharper picture of the same layout for dense screens.
QImage newPicture(int width, int height, qreal scale = 1);

// A font of the family the layouts name ("Courier", "Helvetica", …). A machine may lack the
// face, so a hint lets fontconfig pick the nearest of its kind.
QFont fontForFamily(const QString& family);

} // namespace dalvira::platform
