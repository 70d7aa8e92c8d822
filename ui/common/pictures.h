#pragma once

#include <QImage>

// The seven named pictures, fetched by file name beside the executable. Each returns a null
// image while its file cannot be found.
namespace dalvira::pictures {
QImage ROCtitle();
QImage ROC2();
QImage tpr();
QImage fpr();
QImage ROC();
QImage Analysis();
QImage Stop();
} // namespace dalvira::pictures
