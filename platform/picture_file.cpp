#include "picture_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace dalvira::platform {
namespace {

// Endings that name the same format as one the writers list.
QByteArray canonicalEnding(const QByteArray& ending) {
    if (ending == "jpeg" || ending == "jpe") return "jpg";
    if (ending == "tif") return "tiff";
    return ending;
}

QString withoutFinalDot(QString reason) {
    while (reason.endsWith('.'))
        reason.chop(1);
    return reason;
}

constexpr const char* kFolderKey = "files/lastFolder";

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

QString commitWholeFile(QSaveFile& file, const QByteArray& bytes) {
    // One write of everything, checked by its count: a full disk may take part of a write
    // without reporting an error.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.error() != QFileDevice::NoError
                                   ? withoutFinalDot(file.errorString())
                                   : QString("the disk is full");
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return withoutFinalDot(file.errorString());
    return {};
}

QString writePictureFile(const QImage& picture, const QString& path, const QByteArray& format) {
    if (QFileInfo(path).isDir()) return "a folder of that name is in the way";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return withoutFinalDot(file.errorString());
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    if (!writer.write(picture)) {
        file.cancelWriting();
        return withoutFinalDot(writer.errorString());
    }
    return commitWholeFile(file, encoded.data());
}

QString proposedFolder() {
    const QString last = QSettings().value(kFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

void rememberFolder(const QString& folder) {
    QSettings().setValue(kFolderKey, folder);
}

QString fileNameFromTitle(const QString& title) {
    QString name;
    for (const QChar c : title) {
        // Slashes and the characters other systems refuse in names, and control characters.
        const bool bad = c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += bad ? QChar('_') : c;
    }
    name = name.trimmed();
    // Dots at the ends would hide the file or be taken for an ending.
    while (name.startsWith('.'))
        name.remove(0, 1);
    while (name.endsWith('.'))
        name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? QString("ROC Graph") : name;
}

} // namespace dalvira::platform
