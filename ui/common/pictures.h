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

// The 2x form of a picture ("ROCtitle@2x.png" for "ROCtitle.png"), its device pixel ratio 2,
// for dense screens; null where there is none.
QImage twice(const QString& fileName);
} // namespace dalvira::pictures
