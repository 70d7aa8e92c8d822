#include "support/test_app.h"

#include "core/report/reader_study_format.h"
#include "ui/common/app_context.h"
#include "ui/common/menu.h"
#include "ui/info/reader_study_wnd.h"
#include "ui/main/control_wnd.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

using namespace dalvira;
using namespace dalvira::test;

namespace {

const QString kStudyFile = DALVIRA_READER_STUDY_FILE;

ReaderStudyWnd* study() {
    return static_cast<ReaderStudyWnd*>(App()->existing(WindowKind::ReaderStudy));
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies what a test made into the folder DALVIRA_KEEP_FIGURES names, to be looked at.
void keep(const QString& path, const QString& name) {
    if (const QString folder = qEnvironmentVariable("DALVIRA_KEEP_FIGURES"); !folder.isEmpty()) {
        QFile::remove(folder + "/" + name);
        QFile::copy(path, folder + "/" + name);
    }
}

QStringList rowTexts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << table->item(row, c)->text();
    return texts;
}

// A study of two tests and two readers on four cases as text, with the header given.
QByteArray smallStudy(const QByteArray& header, const char* normal = "0",
                      const char* abnormal = "1") {
    QByteArray text = header + "\n";
    const char* cases[] = {"a", "b", "c", "d"};
    for (int r = 1; r <= 2; ++r)
        for (int t = 1; t <= 2; ++t)
            for (int c = 0; c < 4; ++c)
                text += QByteArray::number(r) + "," + QByteArray::number(t) + "," + cases[c] + "," +
                        (c < 2 ? normal : abnormal) + "," +
                        QByteArray::number((c * 3 + r + t) % 5 + 1) + "\n";
    return text;
}

} // namespace

class ReaderStudyWndTest : public QObject {
    Q_OBJECT

    ControlWnd* main = nullptr;
    QTemporaryDir folder;

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The published study, opened from the File menu as a user does.
    ReaderStudyWnd* openPublished() {
        fileDialog().openPath = kStudyFile;
        App()->menu().item("FileOpenReaderStudy")->trigger();
        ReaderStudyWnd* window = study();
        if (!window || !QTest::qWaitFor([&] { return window->analysis().has_value(); }))
            qFatal("the published study was not shown");
        return window;
    }

private slots:
    void init() {
        main = launchToMainWindow();
        clipboard().text.clear();
        messages().texts.clear();
    }

    void opensFromTheFileMenuAndShowsTheStudy() {
        QAction* item = App()->menu().item("FileOpenReaderStudy");
        QCOMPARE(item->text(), QString("Open Reader Study\u2026"));
        QVERIFY(main->menuBar()->findChild<QMenu*>("UntitledMenu2")->actions().contains(item));
        QVERIFY(item->isEnabled());
        ReaderStudyWnd* w = openPublished();
        QCOMPARE(w->windowTitle(), QString("Reader Study"));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->FileFld->text(), QString("reader-study.csv"));
        QVERIFY(w->NoteFld->isHidden());

        // The readers by the tests, and the tests' means.
        QCOMPARE(w->AreasTable->rowCount(), 6);
        QCOMPARE(rowTexts(w->AreasTable, 0), (QStringList{"1", ".9196", ".9478"}));
        QCOMPARE(rowTexts(w->AreasTable, 5), (QStringList{"Mean", ".8970", ".9408"}));
        const QString tests = w->TestFld->text();
        for (const QString& part :
             {QString("F(1, 15.07) = 4.48, p = .0512"), QString("for readers and cases in general"),
              QString(".8253 to .9687"), QString("\u03c7\u00b2(1) = 5.55, p = .0185"),
              QString("for these readers only"), QString("-.0879 to .0003")})
            QVERIFY2(tests.contains(part), qPrintable(part + "\n" + tests));

        // The jackknife is one choice away, and says the published F.
        w->CovarianceChoice->setCurrentIndex(1);
        QTRY_VERIFY(w->isReady() && w->analysis());
        QCOMPARE(w->analysis()->covariance, core::StudyCovariance::Jackknife);
        QVERIFY2(w->TestFld->text().contains("F(1, 15.26) = 4.46, p = .0517"),
                 qPrintable(w->TestFld->text()));

        // The variance components on request.
        QVERIFY(w->ComponentsFld->isHidden());
        w->ComponentsBtn->click();
        QVERIFY(w->ComponentsFld->isVisible());
        QVERIFY(w->ComponentsFld->text().contains("MS(T*R)"));
        QVERIFY(w->ComponentsFld->text().contains("0.000551031"));

        if (!qEnvironmentVariable("DALVIRA_KEEP_FIGURES").isEmpty()) {
            w->resize(1000, 720);
            QTest::qWait(50);
            const QString shot = folder.filePath("shot.png");
            w->grab().save(shot);
            keep(shot, QString("reader-study-window-scale%1.png").arg(w->devicePixelRatio()));
        }
    }

    // One reader, three tests: no analysis of variance, but DeLong's test of the three areas and
    // every pair with Holm's p; the figure keys three tests.
    void aStudyOfOneReaderIsComparedByDeLong() {
        QByteArray text = "Reader;Modality;Case;Status;Score\n";
        for (int c = 0; c < 40; ++c)
            for (const char* test : {"CT", "MRI", "US"})
                text += QByteArray("R1;") + test + ";" + QByteArray::number(c) + ";" +
                        (c % 2 ? "1" : "0") + ";" +
                        QByteArray::number((c * (test[0] == 'C'   ? 7
                                                 : test[0] == 'M' ? 5
                                                                  : 3) +
                                            (c % 2) * 9) %
                                           13) +
                        ",5\n";
        ReaderStudyWnd* w = ReaderStudyWnd::shared();
        w->openFile(write("one reader.csv", text));
        QTRY_VERIFY(w->isReady() && w->analysis());
        QCOMPARE(w->AreasTable->rowCount(), 1);
        QCOMPARE(w->AreasTable->horizontalHeaderItem(3)->text(), QString("US"));
        const QString tests = w->TestFld->text();
        QVERIFY2(tests.contains("One reader") && tests.contains("\u03c7\u00b2(2) = ") &&
                     tests.contains("p (Holm)") && tests.contains("CT - MRI") &&
                     !tests.contains("Random readers"),
                 qPrintable(tests));
        QVERIFY(w->ComponentsBtn->isHidden());
        const QString svg = folder.filePath("one reader.svg");
        saveDialog().next = platform::SaveChoice{svg, "svg", 96};
        QTest::mouseClick(w->SaveFigureBtn, Qt::LeftButton);
        const QByteArray drawing = readFile(svg);
        QVERIFY(drawing.contains(">CT<") && drawing.contains(">US<"));
        QVERIFY(!drawing.contains("pooled") && !drawing.contains("Each reader"));
        keep(svg, "one-reader-three-tests-figure.svg");
        if (!qEnvironmentVariable("DALVIRA_KEEP_FIGURES").isEmpty()) {
            w->resize(1000, 720);
            QTest::qWait(50);
            const QString shot = folder.filePath("one.png");
            w->grab().save(shot);
            keep(shot, QString("one-reader-three-tests-scale%1.png").arg(w->devicePixelRatio()));
        }
    }

    void asksForWhatTheFileDoesNotName() {
        // The case column named "id": asked for, and the study shown once it is chosen.
        fileDialog().openPath = write("named.csv", smallStudy("reader,test,id,truth,rating"));
        App()->menu().item("FileOpenReaderStudy")->trigger();
        ReaderStudyWnd* w = study();
        QTRY_VERIFY(w->isReady());
        QVERIFY(w->ColumnsBox->isVisible());
        QCOMPARE(w->NoteFld->text(),
                 QString("Which column holds the case? Choose it below. (No column is named "
                         "\"case\" (the columns: \"reader\", \"test\", \"id\", \"truth\", "
                         "\"rating\").)"));
        QCOMPARE(w->ColumnChoice[0]->currentText(), QString("reader (column 1)"));
        QCOMPARE(w->ColumnChoice[2]->currentIndex(), -1);
        QVERIFY(!w->analysis());
        w->ColumnChoice[2]->setCurrentIndex(2);
        QTRY_VERIFY(w->analysis());
        QCOMPARE(w->analysis()->nNormal, 2u);

        // A truth coding Dalvira does not know: which value marks the abnormal cases is asked.
        w->openFile(write("coded.csv", smallStudy("reader,test,case,truth,rating", "no", "sure")));
        QTRY_VERIFY(w->isReady());
        QCOMPARE(w->NoteFld->text(), QString("Which truth marks the abnormal cases, \u201cno\u201d "
                                             "or \u201csure\u201d? Choose it as Abnormal cases."));
        QVERIFY(w->AbnormalValue->isEnabled());
        QVERIFY(!w->CopyBtn->isEnabled());
        w->AbnormalValue->setCurrentIndex(w->AbnormalValue->findText("sure"));
        QTRY_VERIFY(w->analysis());
        QVERIFY(w->NoteFld->isHidden());
    }

    void refusesWhatCannotBeAnalysed() {
        ReaderStudyWnd* w = openPublished();
        QByteArray text = smallStudy("reader,test,case,truth,rating");
        text.truncate(text.lastIndexOf("2,2,d"));
        w->openFile(write("gap.csv", text));
        QTRY_VERIFY(w->isReady());
        QCOMPARE(w->NoteFld->text(),
                 QString("\u201cgap.csv\u201d cannot be analysed. The design is not fully crossed "
                         "(every reader rates every case with every test): 1 reading is missing: "
                         "reader \"2\", test \"2\", case \"d\"."));
        // Nothing of the study before stays to be copied as if it were this one's.
        QVERIFY(!w->analysis());
        QVERIFY(w->AreasTable->isHidden());
        QVERIFY(!w->CopyBtn->isEnabled() && !w->SaveBtn->isEnabled());
        // Ratings that read two ways are refused with the cells, not taken one way or asked as
        // a column.
        w->openFile(write("two ways.csv", "reader,test,case,truth,rating\n1,1,a,0,\"1,250\"\n"));
        QTRY_VERIFY(w->isReady());
        QCOMPARE(w->NoteFld->text(),
                 QString("\u201ctwo ways.csv\u201d cannot be analysed. The rating column "
                         "\"rating\" can be read two ways: \"1,250\" (line 2) reads 1250 with a "
                         "decimal point, 1.25 with a decimal comma."));
        QVERIFY(w->ColumnsBox->isHidden());
        w->openFile(folder.filePath("none.csv"));
        QTRY_VERIFY(w->isReady());
        QVERIFY2(w->NoteFld->text().startsWith("Cannot read \u201cnone.csv\u201d: it cannot be "
                                               "read"),
                 qPrintable(w->NoteFld->text()));
    }

    // A large study reads in the background: the window answers, shows its progress, and
    // Cancel stops the reading. What the window does is settled before the worker can finish
    // (it is asked while the worker runs, and answers when the worker has stopped), so the
    // study need only be large enough that reading it takes a while: 120,000 readings, a third
    // of what it once was: under the sanitizers, reading and analysing that one twice took
    // most of a minute.
    void readsInTheBackgroundAndCancels() {
        QByteArray text = "reader,test,case,truth,rating\n";
        for (int c = 0; c < 20000; ++c)
            for (int t = 1; t <= 2; ++t)
                for (int r = 1; r <= 3; ++r)
                    text += QByteArray::number(r) + "," + QByteArray::number(t) + "," +
                            QByteArray::number(c) + "," + (c % 2 ? "1" : "0") + "," +
                            QByteArray::number((c * 7 + r + t) % 5) + "\n";
        const QString path = write("big.csv", text);
        ReaderStudyWnd* w = ReaderStudyWnd::shared();
        w->openFile(path);
        QVERIFY(!w->isReady());
        QVERIFY(w->Progress->isVisible() && w->CancelBtn->isVisible());
        w->CancelBtn->click();
        QTRY_VERIFY(w->isReady());
        QCOMPARE(w->NoteFld->text(), QString("Reading \u201cbig.csv\u201d was cancelled."));
        QVERIFY(w->Progress->isHidden());
        // Read to the end, it is the study it holds, analysed as chosen while it was read.
        w->openFile(path);
        w->CovarianceChoice->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(w->isReady() && w->analysis(), 240000);
        QCOMPARE(w->analysis()->nNormal + w->analysis()->nAbnormal, 20000u);
        QCOMPARE(w->analysis()->covariance, core::StudyCovariance::Jackknife);
        // A run that had finished when another file was opened and then cancelled: what it made
        // is not shown under the other file's name.
        const QString other = write("other.csv", readFile(kStudyFile));
        w->openFile(write("first.csv", readFile(kStudyFile)));
        QThread::msleep(2000); // the small study read and analysed, its end not yet handled
        w->openFile(other);
        w->CancelBtn->click();
        QTRY_VERIFY(w->isReady());
        QVERIFY(!w->analysis());
        QCOMPARE(w->NoteFld->text(), QString("Reading \u201cother.csv\u201d was cancelled."));
        // Closed while reading, the window waits for the reading to stop.
        w->openFile(path);
        w->close();
        QTRY_VERIFY(!study());
    }

    void aStudyDroppedOnTheMainWindowOpensInItsWindow() {
        const QString path = write("dropped study.csv", readFile(kStudyFile));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(main, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main, &drop);
        QTRY_VERIFY(study() && study()->analysis());
        QCOMPARE(study()->FileFld->text(), QString("dropped study.csv"));
        // The table on the main window is not touched.
        QVERIFY(messages().texts.isEmpty());
        QVERIFY(!main->tableChanged());
    }

    void copiesAndSavesTheNumbers() {
        ReaderStudyWnd* w = openPublished();
        QTest::mouseClick(w->CopyBtn, Qt::LeftButton);
        const QString copied = clipboard().text;
        QVERIFY2(copied.contains("\nrandom_f\t4.4848543"), qPrintable(copied));
        QVERIFY(copied.contains("\ntest\treader\tauc\n1\t1\t0.9196457"));
        // Save: the same as CSV, on disk.
        const QString csv = folder.filePath("saved.csv");
        saveDialog().nextTextFile = csv;
        QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
        QCOMPARE(saveDialog().suggestedTextFile, QString("reader-study.csv"));
        QVERIFY(readFile(csv).startsWith("source_file,reader-study.csv\n"));
        QVERIFY(readFile(csv).contains("\nrandom_readers,1,2,-0.0438003"));
        QVERIFY(readFile(csv).contains("\nsource_encoding,\"UTF-8, comma-separated\"\n"));
        // A failed save says so and leaves nothing behind.
        saveDialog().nextTextFile = "/proc/saved.csv";
        QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
        QCOMPARE(messages().texts.size(), 1);
        QVERIFY2(messages().texts[0].startsWith(
                     "The reader study could not be saved as \"/proc/saved.csv\""),
                 qPrintable(messages().texts[0]));
    }

    // Save Figure writes the figure in the formats every figure is saved in: each test's pooled
    // curve and its readers' thin curves, told apart by dash and marker, and keyed.
    void savesTheFigure() {
        ReaderStudyWnd* w = openPublished();
        const QSize shown = w->Plot->size();
        const QString svg = folder.filePath("figure.svg");
        saveDialog().next = platform::SaveChoice{svg, "svg", 96};
        QTest::mouseClick(w->SaveFigureBtn, Qt::LeftButton);
        QCOMPARE(saveDialog().suggested, QString("reader-study"));
        const QString drawing = QString::fromUtf8(readFile(svg));
        QVERIFY2(drawing.contains("Test 1, readers pooled") &&
                     drawing.contains("Test 2, readers pooled") &&
                     drawing.contains("Each reader (thin)"),
                 qPrintable(drawing.left(300)));
        QVERIFY(drawing.contains("stroke-dasharray"));
        QVERIFY(drawing.contains("1 - Specificity"));
        keep(svg, "reader-study-figure.svg");

        const QString pdf = folder.filePath("figure.pdf");
        saveDialog().next = platform::SaveChoice{pdf, "pdf", 96};
        QTest::mouseClick(w->SaveFigureBtn, Qt::LeftButton);
        QVERIFY(readFile(pdf).startsWith("%PDF"));
        const QString words = run("pdftotext", {pdf, "-"});
        QVERIFY2(words.contains("readers pooled") && words.contains("Sensitivity"),
                 qPrintable(words));
        keep(pdf, "reader-study-figure.pdf");

        const QString png = folder.filePath("figure.png");
        saveDialog().next = platform::SaveChoice{png, "png", 300};
        QTest::mouseClick(w->SaveFigureBtn, Qt::LeftButton);
        const QImage bitmap(png);
        // The picture as shown, without the room around it, at 300 dpi.
        const QSize picture = studyPlotFigure(w->Plot->curves(), shown).size;
        QVERIFY(picture.width() <= shown.width() && picture.height() <= shown.height());
        QVERIFY(picture.width() == shown.width() || picture.height() == shown.height());
        QCOMPARE(bitmap.size(), QSize(qRound(picture.width() * 300 / 96.0),
                                      qRound(picture.height() * 300 / 96.0)));
        QVERIFY(messages().texts.isEmpty());
    }

    // File > Print with the window in front, through the real printer to PDF: the numbers and
    // the figure drawn as lines.
    void printsTheStudy() {
        ReaderStudyWnd* w = openPublished();
        QVERIFY(QTest::qWaitForWindowActive(w));
        emit w->menuBar()->findChild<QMenu*>("UntitledMenu2")->aboutToShow();
        QVERIFY(FilePrint()->isEnabled());
        const QString pdf = folder.filePath("study.pdf");
        auto scripted = std::move(App()->services.printer);
        App()->services.printer = std::make_unique<platform::PdfFilePrinter>(pdf);
        App()->menu().dispatch("FilePrint");
        App()->services.printer = std::move(scripted);
        QVERIFY(messages().texts.isEmpty());
        keep(pdf, "reader-study-print.pdf");
        const QString printed = run("pdftotext", {"-layout", pdf, "-"});
        for (const char* part : {"Reader study: reader-study.csv", "F(1, 15.07) = 4.48, p = .0512",
                                 "Mean    .8970", "MS(T*R)", "readers pooled"})
            QVERIFY2(printed.contains(part), qPrintable(QString(part) + "\n" + printed));
        // The figure is drawn, not pasted in as a picture.
        QCOMPARE(run("pdfimages", {"-list", pdf}).trimmed().split('\n').size(), 2);
        // Without a study there is nothing to print.
        w->openFile(folder.filePath("none.csv"));
        QTRY_VERIFY(w->isReady());
        emit w->menuBar()->findChild<QMenu*>("UntitledMenu2")->aboutToShow();
        QVERIFY(!FilePrint()->isEnabled());
    }

    void cleanupTestCase() { resetApplication(); }
};

DALVIRA_TEST_MAIN(ReaderStudyWndTest)
#include "reader_study_wnd_test.moc"
