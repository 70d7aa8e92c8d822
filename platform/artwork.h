#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The program's own pictures as drawings, so they can be made at any scale: the picture
// files come from here at 1x and 2x, and a printed page draws them as vector art, which
// stays sharp at the printer's resolution (the PDF engine stores pixel pictures as JPEG).
namespace dalvira::platform::artwork {

// Pictures made here carry their file name under this text key (it travels in the PNG file),
// so a drawing surface can tell one from a picture the user put in its place.
inline constexpr const char* kTextKey = "Artwork";

QStringList fileNames();

// Draws the picture of that file name with its top-left corner at `topLeft`, in layout
// units; false for a name that is not one of the program's pictures.
bool paint(QPainter& painter, const QString& fileName, const QPointF& topLeft);

// The emblem, a small ROC plot, filling `box`, with lines `line` units wide.
void paintEmblem(QPainter& painter, const QRectF& box, qreal line);

// The picture at `scale` pixels per layout unit, its device pixel ratio set to match.
QImage render(const QString& fileName, int scale);

} // namespace dalvira::platform::artwork
