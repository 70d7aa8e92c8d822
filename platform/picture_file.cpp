#include "picture_file.h"

#include "file_saving.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace dalvira::platform {
namespace {

// Endings that name the same format as one the writers list.
QByteArray canonicalEnding(const QByteArray& ending) {
    if (ending == "jpeg" || ending == "jpe") return "jpg";
    if (ending == "tif") return "tiff";
    return ending;
}

} // namespace

PictureName resolvePictureName(const QString& typed, const QByteArray& chosenFormat,
                               const QList<QByteArray>& writable) {
    QString path = typed;
    while (path.endsWith('.'))
        path.chop(1);
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.lastIndexOf('.');
    // A leading dot marks a hidden file, not an ending.
    const QByteArray ending = dot > 0 ? fileName.mid(dot + 1).toLower().toLatin1() : QByteArray();
    if (!ending.isEmpty()) {
        const QByteArray format = canonicalEnding(ending);
        if (writable.contains(format)) return {path, format, {}};
        if (QImageReader::supportedImageFormats().contains(ending))
            return {{},
                    {},
                    QString("Pictures cannot be saved as %1 here. Choose another format.")
                        .arg(QString(ending).toUpper())};
    }
    return {path + "." + QString(chosenFormat), chosenFormat, {}};
}

QString writePictureFile(const QImage& picture, const QString& path, const QByteArray& format) {
    if (QFileInfo(path).isDir()) return "a folder of that name is in the way";
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    // Uncompressed, a TIFF of a figure at 600 dpi takes some 30 MB; LZW loses nothing.
    if (format == "tiff") writer.setCompression(1);
    if (!writer.write(picture)) return withoutFinalDot(writer.errorString());
    return writeFileSafely(path, encoded.data());
}

} // namespace dalvira::platform
