#include "file_saving.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <map>

namespace dalvira::platform {
namespace {

// One place remembered for every dialog: tables, pictures, printouts and details alike.
constexpr const char* kFolderKey = "files/lastFolder";

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// One name for a file however it is reached: through links, "..", a relative path.
QString fileKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

std::map<QString, QString>& filesRead() {
    static std::map<QString, QString> files;
    return files;
}

} // namespace

QString withoutFinalDot(QString reason) {
    while (reason.endsWith('.'))
        reason.chop(1);
    return reason;
}

QString commitWholeFile(QSaveFile& file, const QByteArray& bytes) {
    // One write of everything, checked by its count: a full disk may take part of a write
    // without reporting an error. The file is unbuffered, so nothing waits for a later flush
    // whose failure could go unnoticed.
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

QString writeFileSafely(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).isDir()) return "a folder of that name is in the way";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return withoutFinalDot(file.errorString());
    return commitWholeFile(file, bytes);
}

QString proposedFolder() {
    const QString last = QSettings().value(kFolderKey).toString();
    if (isFolder(last)) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents)) return documents;
    return QDir::homePath();
}

void rememberFolder(const QString& folder) {
    QSettings().setValue(kFolderKey, folder);
}

void noteFileRead(const QString& path, const QString& what) {
    if (!path.isEmpty()) filesRead()[fileKey(path)] = what;
}

QString whatWasReadFrom(const QString& path) {
    if (path.isEmpty()) return {};
    const auto found = filesRead().find(fileKey(path));
    return found == filesRead().end() ? QString() : found->second;
}

QString fileNameFromTitle(const QString& title, const QString& fallback) {
    QString name;
    for (const QChar c : title) {
        // Slashes and the characters other systems refuse in names, and control characters.
        const bool bad =
            c.unicode() < 32 || c.unicode() == 127 || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += bad ? QChar('_') : c;
    }
    name = name.trimmed();
    // Dots at the ends would hide the file or be taken for an ending.
    while (name.startsWith('.'))
        name.remove(0, 1);
    while (name.endsWith('.'))
        name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? fallback : name;
}

} // namespace dalvira::platform
