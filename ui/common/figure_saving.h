#pragma once

#include "platform/figure_file.h"

#include <QString>

class QWidget;

namespace dalvira {

// Save Figure for any plot: asks for a file and a format in the save dialog titled `caption`
// (PNG as on screen, SVG and PDF drawings, PNG and TIFF at 300 and 600 dpi, other pictures),
// draws `figure` afresh in that format and writes it whole or not at all. A failure is told in
// a message naming `subject` ("The graph could not be saved as ..."). True once the file is
// written; false when the dialog was cancelled or the file could not be written.
bool saveFigure(QWidget* parent, const platform::Figure& figure, const QString& suggestedName,
                const QString& caption, const QString& subject);

} // namespace dalvira
