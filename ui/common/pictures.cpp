/*
 * Each named picture is fetched from the application by its file name, and twice() derives and
 * loads a picture's 2x form, tagging it for dense screens.
 */
#include "pictures.h"

#include "app_context.h"

namespace dalvira::pictures {
QImage ROCtitle() {
    return App()->picture("ROCtitle.png");
}
QImage ROC2() {
    return App()->picture("ROC2.png");
}
QImage tpr() {
    return App()->picture("tpr.png");
}
QImage fpr() {
    return App()->picture("fpr.png");
}
QImage ROC() {
    return App()->picture("ROC.png");
}
QImage Analysis() {
    return App()->picture("Analysis.png");
}
QImage Stop() {
    return App()->picture("Stop.png");
}
QImage twice(const QString& fileName) {
    QString name = fileName;
    name.insert(name.lastIndexOf('.'), "@2x");
    QImage picture = App()->picture(name);
    picture.setDevicePixelRatio(2);
    return picture;
}
} // namespace dalvira::pictures
