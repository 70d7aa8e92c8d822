#pragma once

#include <QFileInfo>
#include <QPushButton>
#include <QString>

#include <string>

// Small pieces the windows build their controls and texts from.
namespace dalvira {

// The core's UTF-8 text as Qt's.
inline QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// A file as the user knows it: its name without the folders.
inline QString shownName(const QString& path) {
    return QFileInfo(path).fileName();
}

// A push button named for the tests that never takes Return from the window's default.
inline QPushButton* newButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace dalvira
