#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace dalvira::platform {

// A picture drawn afresh for every output rather than copied from the screen, so a vector file
// gets lines and text and a bitmap for print gets its pixels at its own resolution. `paint`
// draws in layout units (`size` of them, one unit a screen pixel) on a painter already scaled
// to the output.
struct Figure {
    QSize size;
    std::function<void(QPainter&)> paint;
};

// Layout units per inch: at this resolution a bitmap has one pixel per unit, as on screen.
inline constexpr int kLayoutDpi = 96;

// A format the save dialog offers: a file format and, for a bitmap, its resolution.
struct FigureFormat {
    QByteArray format; // as its usual file ending names it: "png", "tiff", "svg", "pdf", ...
    int dpi = kLayoutDpi;
    bool isVector() const { return format == "svg" || format == "pdf"; }
    // The dialog's filter: "PNG picture, 300 dpi (*.png)".
    QString filter() const;
    bool operator==(const FigureFormat&) const = default;
};

// The dialog's formats in order: a PNG as on screen first, then the ones a journal asks for
// (vector drawings, PNG and TIFF at 300 and 600 dpi), then every other picture format this
// machine writes, at screen resolution.
QList<FigureFormat> figureFormats();

// A typed name with the format chosen in the dialog: the file's format follows its ending as
// resolvePictureName decides; a bitmap keeps the chosen resolution, and a bitmap typed while
// a vector format was chosen is drawn at screen resolution.
struct FigureName {
    QString path;
    FigureFormat format;
    QString problem; // empty when the name can be used
};
FigureName resolveFigureName(const QString& typed, const FigureFormat& chosen,
                             const QList<FigureFormat>& offered);

// The figure as a bitmap drawn at `dpi` (1563 x 1156 pixels for 500 x 370 units at 300 dpi),
// the resolution written into the picture so that a word processor places it at its size.
QImage figureImage(const Figure& figure, int dpi = kLayoutDpi);
// The figure as an SVG document and as a one-page PDF, `size` units across (a unit is a PDF
// point), lines as lines and text as text.
QByteArray figureSvg(const Figure& figure, const QString& title = {});
QByteArray figurePdf(const Figure& figure, const QString& title = {});

// Writes the figure in `format` the safe way (writeFileSafely): whole, or not at all and the
// old file kept. Empty on success, else the reason in words, without a final full stop.
QString writeFigureFile(const Figure& figure, const QString& path, const FigureFormat& format,
                        const QString& title = {});

} // namespace dalvira::platform
