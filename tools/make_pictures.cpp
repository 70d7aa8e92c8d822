// Draws the seven pictures Dalvira ships beside its executable, at 1x and at 2x for scaled
// displays, and the application icon. Run it with the resources folder as its argument to
// remake them: make_pictures resources
#include "platform/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

// The application icon: the emblem on a transparent square.
QImage icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const qreal margin = size / 16.0;
    dalvira::platform::artwork::paintEmblem(
        p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin),
        std::max(1.0, size / 40.0));
    return image;
}

bool save(const QImage& image, const QString& path) {
    if (image.save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QDir folder(argc > 1 ? argv[1] : ".");
    using namespace dalvira::platform;
    for (const QString& file : artwork::fileNames()) {
        QString twice = file;
        twice.insert(file.lastIndexOf('.'), "@2x");
        if (!save(artwork::render(file, 1), folder.filePath(file)) ||
            !save(artwork::render(file, 2), folder.filePath(twice)))
            return 1;
    }
    QDir(folder).mkpath("icons");
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        if (!save(icon(size), folder.filePath(QString("icons/dalvira-%1.png").arg(size)))) return 1;
    return 0;
}
