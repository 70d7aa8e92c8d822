#pragma once

#include <QString>

#include <optional>

class QWidget;

// What every save dialog of the Qt services shares: the name is settled (its ending added)
// before anything is asked, and the question before a file is replaced names that very file,
// and what the program read from it when it read from it.
namespace dalvira::platform {

// Asks, over `parent` and titled `caption`, whether the existing file at `path` may be replaced;
// true when nothing is there or the user says Yes. No is the default answer.
bool mayReplaceFile(QWidget* parent, const QString& caption, const QString& path);

// Qt's own save dialog for a data file, titled `caption`, proposing `proposedPath`: a name typed
// without an ending gets the chosen filter's (else the first filter's) before a replacement is
// asked about. The path settled on, or nothing when cancelled. `filter` is in QFileDialog's form.
std::optional<QString> askSavePath(QWidget* parent, const QString& caption,
                                   const QString& proposedPath, const QString& filter);

} // namespace dalvira::platform
