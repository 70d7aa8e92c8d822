#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace dalvira::platform {

// A reason as the system words it, without its final full stop, to go inside a sentence.
QString withoutFinalDot(QString reason);

// Every file the program saves goes through here: written beside its target and moved into
// place only once every byte is on disk, so a failure leaves an existing file byte for byte and
// no partial file. Empty on success, else the reason in words a person understands (no final
// full stop, so that it fits into a sentence).
QString writeFileSafely(const QString& path, const QByteArray& bytes);

// The second half of writeFileSafely, for a writer that opened its QSaveFile early (unbuffered,
// so that a short write shows in the count) to fail before drawing anything.
QString commitWholeFile(QSaveFile& file, const QByteArray& bytes);

// The folder a save or open dialog starts in: the one used last while it still exists, else the
// Documents folder when there is one, else the home folder. Never a folder that is not there.
QString proposedFolder();
// Remembers the folder a file was just opened from or saved to.
void rememberFolder(const QString& folder);

// The files this run has read (a table opened, scores imported, a file chosen to open), so that
// a save dialog says so before it replaces one: `what` names what came from it ("the scores").
void noteFileRead(const QString& path, const QString& what);
// What was read from the file at `path` (however the path is written); empty when nothing was.
QString whatWasReadFrom(const QString& path);

// A file name (without an ending) made from a title: characters that cannot stand in a file
// name on some system become "_", dots at either end go; `fallback` when nothing is left.
QString fileNameFromTitle(const QString& title, const QString& fallback);

} // namespace dalvira::platform
