/*
 * Turns a Figure into files: a bitmap at a chosen resolution, an SVG, or a one-page PDF, each by
 * calling the figure's `paint` afresh on a painter set up for that output. `figureFormats` builds
 * the save dialog's list, and `resolveFigureName` maps a typed name onto those formats through
 * `resolvePictureName`. `writeFigureFile` picks the output by format name; vector documents go
 * through `writeFileSafely` and bitmaps through `writePictureFile`.
 */
#include "figure_file.h"

#include "drawing_surface.h"
#include "file_saving.h"
#include "picture_file.h"
#include "services.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace dalvira::platform {
namespace {

// The PDF is drawn in fine device dots and scaled to points, as printed pages are: text laid
// out at 72 dots per inch would take the coarse metrics of that size.
constexpr int kPdfDotsPerInch = 1200;

} // namespace

// A vector format never shows a resolution, and a bitmap at screen resolution leaves it out:
// {"tiff", 600} gives "TIFF picture, 600 dpi (*.tiff)".
QString FigureFormat::filter() const {
    const QString name = QString(format).toUpper();
    if (isVector()) return QString("%1 drawing (*.%2)").arg(name, QString(format));
    if (dpi == kLayoutDpi) return QString("%1 picture (*.%2)").arg(name, QString(format));
    return QString("%1 picture, %2 dpi (*.%3)").arg(name).arg(dpi).arg(QString(format));
}

QList<FigureFormat> figureFormats() {
    const QList<QByteArray> bitmaps = writablePictureFormats();
    // The plain PNG leads the list even if this machine cannot write PNG; the 300 and 600 dpi
    // entries appear only for PNG and TIFF formats that are writable.
    QList<FigureFormat> formats = {{"png"}, {"svg"}, {"pdf"}};
    for (const QByteArray& forPrint : {QByteArray("png"), QByteArray("tiff")})
        if (bitmaps.contains(forPrint))
            for (int dpi : {300, 600})
                formats.append({forPrint, dpi});
    for (const QByteArray& format : bitmaps)
        if (format != "png") formats.append({format});
    return formats;
}

FigureName resolveFigureName(const QString& typed, const FigureFormat& chosen,
                             const QList<FigureFormat>& offered) {
    // Each format name is kept once, since PNG can appear at 96, 300 and 600 dpi.
    QList<QByteArray> names;
    for (const FigureFormat& format : offered)
        if (!names.contains(format.format)) names << format.format;
    const PictureName name = resolvePictureName(typed, chosen.format, names);
    if (!name.problem.isEmpty()) return {{}, {}, name.problem};
    FigureFormat format{name.format};
    // A resolution carries over only between bitmaps: with PNG at 600 chosen and "a.tiff" typed,
    // the result is TIFF at 600; with SVG chosen and "a.png" typed, it keeps the default of 96.
    if (!format.isVector() && !chosen.isVector()) format.dpi = chosen.dpi;
    return {name.path, format, {}};
}

QImage figureImage(const Figure& figure, int dpi) {
    // The scale is dpi / 96, so at 600 dpi each layout unit becomes 6.25 pixels.
    QImage picture =
        newPicture(figure.size.width(), figure.size.height(), static_cast<qreal>(dpi) / kLayoutDpi);
    {
        QPainter painter(&picture);
        figure.paint(painter);
    }
    // The resolution is converted to dots per metre, rounded: 300 / 0.0254 = 11811.02 becomes
    // 11811.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    return picture;
}

QByteArray figureSvg(const Figure& figure, const QString& title) {
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&document);
    generator.setSize(figure.size);
    generator.setViewBox(QRect(QPoint(0, 0), figure.size));
    // One user unit per layout unit: font sizes in layout pixels come out as the same numbers.
    generator.setResolution(kLayoutDpi);
    generator.setTitle(title);
    generator.setDescription("Drawn by Dalvira");
    {
        QPainter painter(&generator);
        figure.paint(painter);
    }
    return document.data();
}

QByteArray figurePdf(const Figure& figure, const QString& title) {
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&document);
        writer.setCreator("Dalvira");
        writer.setTitle(title);
        writer.setResolution(kPdfDotsPerInch);
        // Exactly the figure's size: a fuzzy match would put it on the nearest paper size.
        writer.setPageLayout(
            QPageLayout(QPageSize(QSizeF(figure.size), QPageSize::Point, {}, QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        // There are 1200 / 72 ≈ 16.67 dots per point, so one layout unit lands on one PDF point
        // and the page fits the figure exactly.
        const qreal scale = kPdfDotsPerInch / 72.0;
        painter.scale(scale, scale);
        figure.paint(painter);
    }
    return document.data();
}

QString writeFigureFile(const Figure& figure, const QString& path, const FigureFormat& format,
                        const QString& title) {
    // Only the exact names "svg" and "pdf" become vector files; any other name is drawn as a
    // bitmap at the format's resolution.
    if (format.format == "svg") return writeFileSafely(path, figureSvg(figure, title));
    if (format.format == "pdf") return writeFileSafely(path, figurePdf(figure, title));
    return writePictureFile(figureImage(figure, format.dpi), path, format.format);
}

} // namespace dalvira::platform
