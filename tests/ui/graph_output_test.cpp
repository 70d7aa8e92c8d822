/*
 * Tests how the graph leaves the program: how a typed name and a chosen filter become a path and
 * format, how a title becomes a file name, and that a failed picture or PDF write leaves the
 * earlier file whole with nothing partial beside it. It also tests how the real Qt save and print
 * dialogs propose a folder and handle overwrite, refusal and cancel. Modal dialogs are answered
 * through whenModal, which must be armed before the blocking call that opens them. A full disk is
 * imitated by a FileSizeLimit held in a scope around the write.
 */
#include "support/file_size_limit.h"
#include "support/test_app.h"

#include "platform/file_saving.h"
#include "platform/picture_file.h"
#include "platform/services.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace dalvira;
using namespace dalvira::platform;
using dalvira::test::FileSizeLimit;

namespace {

// An unreadable or missing file gives an empty array, so it compares unequal to any expected
// contents.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The seed 7 makes every run draw the same noise, and setting the top byte makes each pixel
// opaque; the encoded file far exceeds the 2000-byte limits used below.
QImage smallPicture() {
    QImage picture(500, 370, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QRandomGenerator noise(7); // noise does not compress: the file is large
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, noise.generate() | 0xff000000u);
    return picture;
}

// Types a name into the file dialog and confirms it, as Return does.
void typeName(QFileDialog* files, const QString& name) {
    // The pause lets the dialog build its widgets before the name field is looked up by the object
    // name that Qt's own file dialog gives it.
    QTest::qWait(300);
    QLineEdit* edit = files->findChild<QLineEdit*>("fileNameEdit");
    edit->setFocus(); // as a click into the field does
    edit->clear();
    QTest::keyClicks(edit, name);
    QMetaObject::invokeMethod(files, "accept");
}

// Runs `answer` on the next modal dialog of kind T once it is on screen.
template <class T> void whenModal(std::function<void(T*)> answer) {
    // A 20 ms timer polls for an active modal widget of type T. It stops and deletes itself before
    // calling answer, so answer can arm the next whenModal without this one firing again. The
    // timer runs inside the dialog's own event loop, which is why it is started before the call
    // that blocks.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

} // namespace

class GraphOutputTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void namesBecomeTheFileThatIsWritten() {
        // Only these suffixes count as formats a writer has; gif and ico are outside the list.
        const QList<QByteArray> writable = {"png", "bmp", "jpg", "tiff"};
        const struct {
            const char* typed;
            const char* chosen;
            const char* path; // nullptr: refused
            const char* format;
        } cases[] = {
            {"/d/result", "png", "/d/result.png", "png"},
            {"/d/result", "bmp", "/d/result.bmp", "bmp"},
            {"/d/result.png", "bmp", "/d/result.png", "png"},
            {"/d/Result.PNG", "png", "/d/Result.PNG", "png"},
            {"/d/pic.jpeg", "png", "/d/pic.jpeg", "jpg"},
            {"/d/pic.JPG", "png", "/d/pic.JPG", "jpg"},
            {"/d/scan.tif", "png", "/d/scan.tif", "tiff"},
            {"/d/trailingdot.", "png", "/d/trailingdot.png", "png"},
            {"/d/Study 2.1", "png", "/d/Study 2.1.png", "png"},
            {"/d/.hidden", "png", "/d/.hidden.png", "png"},
            {"/d.v2/result", "png", "/d.v2/result.png", "png"},
            {"/d/pic.gif", "png", nullptr, nullptr},
            {"/d/pic.ico", "png", nullptr, nullptr},
        };
        // A typed suffix from the list wins over the chosen filter, keeps its case in the path,
        // and maps jpeg to jpg and tif to tiff. Anything else, such as the "1" of "Study 2.1", a
        // trailing dot or a dotted folder, gets the chosen suffix appended.
        for (const auto& c : cases) {
            const PictureName name = resolvePictureName(c.typed, c.chosen, writable);
            if (!c.path) {
                QVERIFY2(!name.problem.isEmpty(), c.typed);
                continue;
            }
            QVERIFY2(name.problem.isEmpty(), c.typed);
            QCOMPARE(name.path, QString(c.path));
            QCOMPARE(name.format, QByteArray(c.format));
        }
    }

    void titlesBecomeFileNames() {
        const struct {
            const char* title;
            const char* name;
        } cases[] = {{"Sample A", "Sample A"}, {"", "ROC Graph"},
                     {"   ", "ROC Graph"},     {"CT/MR: \"reader 2\"?", "CT_MR_ _reader 2__"},
                     {"..hidden.", "hidden"},  {"a\\b|c*d<e>f", "a_b_c_d_e_f"}};
        for (const auto& c : cases)
            QCOMPARE(fileNameFromTitle(c.title, "ROC Graph"), QString(c.name));
    }

    void aFailedWriteKeepsTheOldFileAndLeavesNoPart() {
        const QString dir = folder.filePath("failures");
        // A folder named like a picture is the target that cannot be opened as a file.
        QVERIFY(QDir().mkpath(dir + "/a folder.png"));
        const QString existing = dir + "/existing.png";
        writeFile(existing, "the picture saved last week");
        const QImage picture = smallPicture();

        const struct {
            const char* name;
            QString path;
            rlim_t limit;
        } cases[] = {{"missing folder", dir + "/no-such/graph.png", RLIM_INFINITY},
                     {"folder that cannot be written", "/proc/graph.png", RLIM_INFINITY},
                     {"target that is a folder", dir + "/a folder.png", RLIM_INFINITY},
                     {"disk full part-way, png", existing, 2000},
                     {"disk full part-way, jpg", dir + "/new.jpg", 2000},
                     {"disk full part-way, bmp", existing, 2000}};
        for (const auto& c : cases) {
            // Only the .jpg case writes jpg; every other case writes png.
            const QByteArray format = c.path.endsWith(".jpg") ? "jpg" : "png";
            QString reason;
            {
                // The limit lifts when the scope ends, before the checks and before the next case.
                FileSizeLimit limit(c.limit);
                reason = writePictureFile(picture, c.path, format);
            }
            QVERIFY2(!reason.isEmpty(), c.name);
            QVERIFY2(!reason.endsWith('.'), c.name);
            QCOMPARE(contents(existing), QByteArray("the picture saved last week"));
            // Hidden entries are listed too, which shows that no temporary or partial file was
            // left in any case, including new.jpg, which had no earlier file.
            QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList({"a folder.png", "existing.png"}));
        }

        // With no limit the same path is replaced with BMP data, and reading it back gives the
        // picture exactly, since BMP loses nothing.
        QCOMPARE(writePictureFile(picture, existing, "bmp"), QString());
        QImage back(existing);
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), picture);
    }

    void theRealSaveDialogSettlesTheNameFirst() {
        const QString dir = folder.filePath("dialog");
        QVERIFY(QDir().mkpath(dir));
        writeFile(dir + "/result.png", "keep me");
        // The remembered folder is what the dialog proposes, with the title as the file name.
        rememberFolder(dir);
        std::unique_ptr<SaveDialog> dialog = qtServices({}).saveDialog;

        // Proposed name and folder; then "result" onto the existing result.png is asked about
        // under its real name, and No keeps the dialog open.
        QString proposed, question, refused;
        bool stillOpenAfterNo = false;
        // The handlers are nested in the order the dialogs appear: the file dialog, the overwrite
        // question, then after No the refusal of pic.gif, then pic.jpeg, which is accepted. Each
        // handler is armed before the typing that brings its dialog up.
        whenModal<QFileDialog>([&](QFileDialog* files) {
            proposed = QDir(files->directory())
                           .filePath(files->findChild<QLineEdit*>("fileNameEdit")->text());
            whenModal<QMessageBox>([&, files](QMessageBox* message) {
                question = message->text();
                message->button(QMessageBox::No)->click();
                // The file dialog is the timer's context, so the check is dropped if the dialog is
                // already gone.
                QTimer::singleShot(50, files, [&, files] {
                    stillOpenAfterNo = files->isVisible();
                    // A format no writer has is refused with a word, the dialog stays.
                    whenModal<QMessageBox>([&, files](QMessageBox* refusal) {
                        refused = refusal->text();
                        refusal->accept();
                        QTimer::singleShot(50, files, [files] { typeName(files, "pic.jpeg"); });
                    });
                    typeName(files, "pic.gif");
                });
            });
            typeName(files, "result");
        });
        const auto choice = dialog->choose(nullptr, "Sample A", "Save Graph");
        QCOMPARE(proposed, dir + "/Sample A.png");
        QVERIFY2(question.contains("result.png"), qPrintable(question));
        QVERIFY(stillOpenAfterNo);
        QVERIFY2(refused.contains("GIF"), qPrintable(refused));
        QVERIFY(choice);
        QCOMPARE(choice->path, dir + "/pic.jpeg");
        QCOMPARE(choice->format, QByteArray("jpg"));
        QCOMPARE(contents(dir + "/result.png"), QByteArray("keep me"));

        // Cancelled: nothing chosen.
        whenModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
        // A cancelled dialog yields an empty choice.
        QVERIFY(!dialog->choose(nullptr, "ROC Graph", "Save Graph"));
    }

    // One place for every dialog: the folder used last, else Documents, else home; never a
    // folder that is not there.
    void theDialogsProposeTheLastFolderElseDocumentsElseHome() {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Removing Documents leaves home as the only folder to propose.
        QDir(documents).removeRecursively();
        rememberFolder({});
        QCOMPARE(proposedFolder(), QDir::homePath());
        QVERIFY(QDir().mkpath(documents));
        QCOMPARE(proposedFolder(), documents);
        // A remembered folder that does not exist is passed over for Documents.
        rememberFolder(folder.filePath("gone"));
        QCOMPARE(proposedFolder(), documents);
        rememberFolder(folder.path());
        QCOMPARE(proposedFolder(), folder.path());

        // Saving remembers where.
        const QString dir = folder.filePath("chosen");
        QVERIFY(QDir().mkpath(dir));
        whenModal<QFileDialog>([&](QFileDialog* files) { typeName(files, dir + "/graph"); });
        // A typed name with no suffix gets .png, and the folder of the chosen file becomes the one
        // proposed next.
        QCOMPARE(qtServices({}).saveDialog->choose(nullptr, "x", "Save Graph")->path,
                 dir + "/graph.png");
        QCOMPARE(proposedFolder(), dir);
    }

    void theRealPrintDialogWritesAWholePdfOrNone() {
        rememberFolder(folder.path());
        std::unique_ptr<Printer> printer = qtServices({}).printer;
        QString proposed;
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            // The proposed name is read from the dialog's "filename" field when it has one;
            // without that field, proposed stays empty and the comparison below fails.
            if (auto* name = dialog->findChild<QLineEdit*>("filename")) proposed = name->text();
            dialog->accept();
        });
        auto job = printer->begin(nullptr, "Sample A");
        QVERIFY(job);
        QCOMPARE(proposed, folder.filePath("Sample A.pdf"));
        job->painter().drawText(72, 72, "A page to keep");
        // An empty result from finish() means success; a whole PDF starts with %PDF and, once
        // trimmed, ends with %%EOF.
        QVERIFY(!job->finish());
        const QByteArray kept = contents(proposed);
        QVERIFY(kept.startsWith("%PDF") && kept.trimmed().endsWith("%%EOF"));

        // The same file again on a disk that fills up: a message-worthy failure, and the first
        // PDF is still there whole.
        whenModal<QPrintDialog>([](QPrintDialog* dialog) { dialog->accept(); });
        job = printer->begin(nullptr, "Sample A");
        QVERIFY(job);
        // Two hundred lines make the file larger than the 1000-byte limit set around finish().
        for (int i = 0; i < 200; ++i)
            job->painter().drawText(72, 72 + i, QString("Line %1 of a long page").arg(i));
        std::optional<PrintFailure> failure;
        {
            FileSizeLimit limit(1000);
            failure = job->finish();
        }
        QVERIFY(failure);
        QCOMPARE(failure->file, proposed);
        QVERIFY(!failure->reason.isEmpty());
        QCOMPARE(contents(proposed), kept);
        // The pattern also matches any name that begins with the PDF's name, so a single entry
        // shows that nothing partial was left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QStringList{"Sample A.pdf*"}, QDir::Files),
                 QStringList{"Sample A.pdf"});

        // A file that cannot be created fails at once.
        PdfFilePrinter nowhere("/proc/graph.pdf");
        job = nowhere.begin(nullptr);
        QVERIFY(!job->painter().isActive());
        failure = job->finish();
        QVERIFY(failure);
        QCOMPARE(failure->file, QString("/proc/graph.pdf"));
    }

    void cleanupTestCase() { test::resetApplication(); }
};

int main(int argc, char** argv) {
    // Settings and the Documents folder of a throw-away home, never the user's.
    QTemporaryDir home;
    // Both variables are set before TestApp is built, so settings and standard folders resolve
    // under the temporary home, which lives until main returns.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    dalvira::test::TestApp testApp(argc, argv);
    GraphOutputTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "graph_output_test.moc"
