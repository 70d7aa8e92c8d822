#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QImage;

namespace dalvira::platform {

// What a name typed into the save dialog comes to: the file that will be written and the
// format it is written in, or why no picture can be saved under that name.
struct PictureName {
    QString path;
    QByteArray format;
    QString problem; // empty when the name can be used
};

// The one rule from a typed name to a file: a name without an ending (or ending in a dot) takes
// the chosen format's ending; an ending a writer knows, under any of its spellings, keeps the
// name and sets the format; the ending of a picture format nobody here can write is refused;
// any other ending is part of the name and the chosen format's ending follows it.
PictureName resolvePictureName(const QString& typed, const QByteArray& chosenFormat,
                               const QList<QByteArray>& writable);

// Writes the picture beside `path` and moves it into place only once every byte is on disk, so
// a failure leaves an existing file as it was and no partial one. Empty on success, else the
// reason in words a person understands.
QString writePictureFile(const QImage& picture, const QString& path, const QByteArray& format);

} // namespace dalvira::platform
