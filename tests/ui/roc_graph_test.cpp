/*
 * Tests the ROC graph's drawing in three ways: the pixel positions `pointX` and `pointY` give to
 * rates, the pixels of the image `graphPicture` renders, and the lines, texts and pictures a
 * `RecordingSurface` records from `drawRocGraph` and `drawGraphPage`. Most cases build their data
 * with `withPoints`, so the area and standard error are fixed and only the points change. Recorded
 * texts are looked up by baseline, so a layout change shows up as an empty row or a wrong first
 * item.
 */
#include "support/test_app.h"

#include "ui/graph/roc_graph.h"

using namespace dalvira;
using namespace dalvira::graph;
using namespace dalvira::test;

namespace {

// Points go in from index 1 upward and slot 0 is left as `GraphData` sets it; the fixed area and
// standard error make the result texts the same in every case that does not set its own.
GraphData withPoints(std::initializer_list<std::pair<double, double>> points) {
    GraphData data;
    int j = 1;
    for (const auto& [fpr, tpr] : points) {
        data.fpr[j] = fpr;
        data.tpr[j] = tpr;
        ++j;
    }
    data.area = 0.75;
    data.se = 0.1117;
    return data;
}

// Exact RGB comparison, so an antialiased grey pixel counts as neither black nor white.
bool black(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(0, 0, 0);
}
bool white(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

// The 21 pixels of a plus sign centred on (x, y).
QList<QPoint> plusSign(int x, int y) {
    // A 5 x 5 square whose four corners are left out: a pixel is skipped only when both offsets
    // are 2, so 25 - 4 = 21.
    QList<QPoint> pixels;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (std::abs(dx) <= 1 || std::abs(dy) <= 1) pixels << QPoint(x + dx, y + dy);
    return pixels;
}

} // namespace

class RocGraphTest : public QObject {
    Q_OBJECT

private slots:
    // These positions are the ones the other cases look for markers and line ends at; for example,
    // fpr 0.3 and tpr 0.8 are expected at (197, 79).
    void pixelsOfPoints() {
        const struct {
            double fpr, tpr;
            int x, y;
        } cases[] = {
            {1.0, 1.0, 425, 25}, // clamped to (421, 29) when drawn
            {0.5, 0.5, 262, 162},
            {0.3, 0.8, 197, 79},
            {0.5, 1.0, 262, 25},
        };
        for (const auto& c : cases) {
            QCOMPARE(pointX(c.fpr), c.x);
            QCOMPARE(pointY(c.tpr), c.y);
        }
    }

    // (470, 200) lies right of the frame, so the background is white there, not only at the
    // corners.
    void pictureIsA500By370WhiteRgb32() {
        const QImage picture = graphPicture(withPoints({{1, 1}}));
        QCOMPARE(picture.size(), QSize(500, 370));
        QCOMPARE(picture.format(), QImage::Format_RGB32);
        QCOMPARE(picture.devicePixelRatio(), 1.0);
        QVERIFY(white(picture, 0, 0) && white(picture, 499, 369) && white(picture, 470, 200));
    }

    // At ratio 2 the layout point (197, 79) covers pixels 394..395 by 158..159, and the frame's
    // left edge at layout x 100 lands on x 200.
    void aFinerPictureForDenseScreens() {
        const QImage fine = graphPicture(withPoints({{1, 1}, {0.3, 0.8}}), 2);
        QCOMPARE(fine.size(), QSize(1000, 740));
        QCOMPARE(fine.devicePixelRatio(), 2.0);
        // The same layout, each layout pixel now 2 x 2: the marker centre and the frame.
        for (const QPoint& p : {QPoint(394, 158), QPoint(395, 159), QPoint(200, 300)})
            QVERIFY2(black(fine, p.x(), p.y()), qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        QVERIFY(white(fine, 940, 400));
    }

    // The (1, 1) point is checked where it is drawn, at (421, 29), not where `pointX` and `pointY`
    // put it.
    void markersAreFullPlusSigns() {
        const QImage picture = graphPicture(withPoints({{1, 1}, {0.5, 0.5}, {0.3, 0.8}}));
        for (const QPoint& centre : {QPoint(421, 29), QPoint(262, 162), QPoint(197, 79)})
            for (const QPoint& p : plusSign(centre.x(), centre.y()))
                QVERIFY2(black(picture, p.x(), p.y()),
                         qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
        // The corners of the 5 x 5 square stay clear where no line passes.
        const QImage single = graphPicture(withPoints({{1, 1}, {0.3, 0.8}}));
        // These are the (-2, -2) and (+2, +2) corners around (197, 79); with only that point and
        // the corner, no curve line crosses them.
        QVERIFY(white(single, 195, 77));
        QVERIFY(white(single, 199, 81));
    }

    void zeroRatePointIsNotMarked() {
        // Point 2 has no normal cases above it: it would sit on the left edge at tpr 0.6.
        const QImage picture = graphPicture(withPoints({{1, 1}, {0, 0.6}}));
        // Only the five rows around the point's height are checked, over the columns a plus sign's
        // right arms would cover.
        const int y = pointY(0.6);
        for (int x = 103; x <= 106; ++x) // right of the frame, which ends at 102
            for (int dy = -2; dy <= 2; ++dy)
                QVERIFY(white(picture, x, y + dy));
    }

    // The curve is the last 11 lines drawn: from the corner, through every point in turn (a
    // point left out repeats the one before), to the origin.
    void curveLines_data() {
        // Each row gives the rates to draw and the pixel ends the curve should pass through.
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QList<QPoint>>("through"); // the drawn ends after the corner's
        QTest::newRow("two cut scores")
            << QList<QPointF>{{1, 1}, {0.3, 0.8}} << QList<QPoint>{{421, 29}, {197, 79}};
        QTest::newRow("a zero-rate point is not joined")
            << QList<QPointF>{{1, 1}, {0, 0.6}} << QList<QPoint>{{421, 29}};
    }
    void curveLines() {
        QFETCH(QList<QPointF>, points);
        QFETCH(QList<QPoint>, through);
        // Starts with no points, so only the rows' points are set.
        GraphData data = withPoints({});
        for (int j = 1; j <= int(points.size()); ++j) {
            data.fpr[j] = points[j - 1].x();
            data.tpr[j] = points[j - 1].y();
        }
        using L = RecordingSurface::Line;
        // The first line runs from the corner (426, 26) to the first expected end.
        std::vector<L> expected = {{426, 26, through[0].x(), through[0].y(), 1, 1}};
        // The nine middle lines join consecutive ends; an index past the end of `through` is
        // clamped to its last entry. With one entry, as for the zero-rate row, all nine are (421,
        // 29) to (421, 29).
        for (int i = 1; i < 10; ++i) {
            const QPoint from = through[std::min<qsizetype>(i - 1, through.size() - 1)];
            const QPoint to = through[std::min<qsizetype>(i, through.size() - 1)];
            expected.push_back({from.x(), from.y(), to.x(), to.y(), 1, 1});
        }
        // The eleventh line ends at the origin (101, 301), so 1 + 9 + 1 lines match the 11 taken
        // from the end of the record.
        expected.push_back({through.back().x(), through.back().y(), 101, 301, 1, 1});

        RecordingSurface surface;
        drawRocGraph(surface, data, Medium::Screen);
        const std::vector<L> curve(surface.lines.end() - 11, surface.lines.end());
        QCOMPARE(curve, expected);
    }

    // Columns x and x+1 must be wholly white and column x+3 must have black, so each dash gap is
    // two pixels wide with the diagonal drawn between gaps.
    void dashesCutOnlyTheDiagonal() {
        // A curve that keeps to the left and top, away from the middle of the diagonal.
        const QImage picture = graphPicture(withPoints({{1, 1}, {0.1, 0.95}}));
        const auto blackInColumn = [&](int x) {
            int count = 0;
            for (int y = 100; y <= 295; ++y)
                count += black(picture, x, y);
            return count;
        };
        // Steps of 5 from 200 to 320, within rows 100..295, keep the count clear of the curve near
        // the top and of the AUC and SE texts.
        for (int x = 200; x <= 320; x += 5) { // left of the result texts
            QCOMPARE(blackInColumn(x), 0);    // white stroke x..x+1
            QCOMPARE(blackInColumn(x + 1), 0);
            QVERIFY(blackInColumn(x + 3) > 0); // diagonal between strokes
        }
        // The frame and ticks drawn afterwards are whole.
        for (int x = 100; x <= 427; ++x)
            QVERIFY(black(picture, x, 25) && black(picture, x, 302));
        for (int y = 25; y <= 302; ++y)
            QVERIFY(black(picture, 100, y) && black(picture, 427, y));
        QVERIFY(white(picture, 99, 150) && white(picture, 103, 150) && white(picture, 428, 150));
        // Tick marks 65 pixels apart below the frame at y 305, each one pixel wide since x+1 is
        // white.
        for (int x : {165, 230, 295, 360})
            QVERIFY(black(picture, x, 305) && white(picture, x + 1, 305));
        // Tick marks 55 pixels apart left of the frame at x 97.
        for (int y : {245, 190, 135, 80})
            QVERIFY(black(picture, 97, y) && white(picture, 96, y));
    }

    void resultTextsAndCaptions() {
        GraphData data = withPoints({{1, 1}, {0.3, 0.8}});
        data.area = 0.59493;
        data.se = 0.0167;
        RecordingSurface screen;
        drawRocGraph(screen, data, Medium::Screen);
        // 0.59493 prints to four places with no leading zero; the SE text starts with a space so
        // its "=" lines up under the AUC's.
        QCOMPARE(screen.onBaseline(275).front().text, QString("AUC = .5949"));
        QCOMPARE(screen.onBaseline(275).front().size, 12);
        QCOMPARE(screen.onBaseline(290).front().text, QString(" SE = .0167"));
        QCOMPARE(screen.onBaseline(345).front().text, QString("False Positive Rate"));
        QCOMPARE(screen.onBaseline(345).front().x, 200);

        RecordingSurface page;
        drawRocGraph(page, data, Medium::Page);
        // The page uses size 14 where the screen uses 12, writes no text on baseline 345, and
        // places two pictures at (170, 345) and (35, 80).
        QCOMPARE(page.onBaseline(275).front().size, 14);
        QVERIFY(page.onBaseline(345).empty());
        QCOMPARE(page.pictures, (std::vector<QPoint>{{170, 345}, {35, 80}}));
    }

    void pageTableColumns_data() {
        QTest::addColumn<int>("nc");
        QTest::addColumn<QList<int>>("lefts");
        // The left edges step by 160, 107, 64 and 32 pixels as the column count rises.
        QTest::newRow("2") << 2 << QList<int>{250, 410};
        QTest::newRow("3") << 3 << QList<int>{240, 347, 454};
        QTest::newRow("5") << 5 << QList<int>{220, 284, 348, 412, 476};
        QTest::newRow("10") << 10 << QList<int>{170, 202, 234, 266, 298, 330, 362, 394, 426, 458};
    }
    void pageTableColumns() {
        QFETCH(int, nc);
        QFETCH(QList<int>, lefts);
        PageData page;
        page.graph = withPoints({{1, 1}});
        page.nc = nc;
        RecordingSurface surface;
        drawGraphPage(surface, page);
        // Five rows, 36 pixels apart, each with its label at x 54.
        for (int baseline : {468, 504, 540, 576, 612}) {
            const auto row = surface.onBaseline(baseline);
            QCOMPARE(int(row.size()), nc + 1); // the row label and one cell a column
            QCOMPARE(row.front().x, 54);
            for (int i = 0; i < nc; ++i)
                QCOMPARE(row[i + 1].x, lefts[i]);
        }
        // The last cell of the first row is the column count right-aligned in three characters,
        // e.g. "  5".
        QCOMPARE(surface.onBaseline(468).back().text, QString("%1").arg(nc, 3));
    }

    void pageCellTexts() {
        PageData page;
        page.graph = withPoints({{1, 1}, {0.996, 0.995}, {0.5, 0.125}, {0, 0}});
        page.nc = 4;
        page.normal = {0, 7, 25, 0, 1234};
        page.abnormal = {0, 9999, 3, 12, 0};
        page.title = "Sample A";
        RecordingSurface surface;
        drawGraphPage(surface, page);
        const auto cells = [&](int baseline) {
            QStringList texts;
            const auto row = surface.onBaseline(baseline);
            for (std::size_t i = 1; i < row.size(); ++i)
                texts << row[i].text;
            return texts;
        };
        QCOMPARE(cells(468), (QStringList{"  1", "  2", "  3", "  4"}));
        // Counts are taken from index 1 of `normal` and `abnormal`; four-digit counts take four
        // characters rather than being cut to three.
        QCOMPARE(cells(504), (QStringList{"  7", " 25", "  0", "1234"}));
        QCOMPARE(cells(540), (QStringList{"9999", "  3", " 12", "  0"}));
        // 0.996 prints as "  1", not as a two-place fraction.
        QCOMPARE(cells(576), (QStringList{"  1", "  1", ".50", ".00"}));
        // .995 is not above the threshold; .125 rounds half away from zero.
        QCOMPARE(cells(612), (QStringList{"  1", ".99", ".13", ".00"}));
        // The title line sits at x 52, not at the table's 54.
        QCOMPARE(surface.onBaseline(440).front().text, QString("Title: Sample A"));
        QCOMPARE(surface.onBaseline(440).front().x, 52);
        QCOMPARE(surface.onBaseline(715).front().text, QString(kOwnerNotice));
        // Row labels use size 12 and cells size 11.
        QCOMPARE(surface.onBaseline(468).front().size, 12);
        QCOMPARE(surface.onBaseline(504)[1].size, 11);
        QCOMPARE(surface.pictures.back(), QPoint(150, 690));

        // The test against chance: a p below the floor reads as an inequality.
        const struct {
            const char* p;
            const char* printed;
        } ps[] = {{"<.0001", "p < .0001 (two-tailed)"}, {".0252", "p = .0252 (two-tailed)"}};
        // The same z is used each time; only p changes, and the text is checked as the last item
        // on baseline 650.
        for (const auto& c : ps) {
            page.z = "12.103";
            page.p = c.p;
            RecordingSurface withP;
            drawGraphPage(withP, page);
            QCOMPARE(withP.onBaseline(650).back().text, QString(c.printed));
        }

        // With an empty title, nothing is drawn on the title's baseline.
        page.title.clear();
        RecordingSurface untitled;
        drawGraphPage(untitled, page);
        QVERIFY(untitled.onBaseline(440).empty());
    }
};

DALVIRA_TEST_MAIN(RocGraphTest)
#include "roc_graph_test.moc"
