// The Import Scores dialog asks what a file of cases does not settle: the decimal mark of
// numbers that read two ways, and status values beside the two of a coding; and it refuses a
// file it cannot read whole or that changed under it.
#include "support/test_app.h"

#include "core/input/score_import.h"
#include "ui/main/import_scores_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace dalvira;

namespace {

QPushButton* acceptButton(ImportScoresDlg& dialog) {
    return dialog.Buttons->button(QDialogButtonBox::Ok);
}

// The scores each category spans, as the dialog lists them.
QStringList categoryScores(ImportScoresDlg& dialog) {
    QStringList scores;
    for (int row = 0; row < dialog.Categories->rowCount(); ++row)
        scores << dialog.Categories->item(row, 1)->text();
    return scores;
}

std::string sourceField(const ImportScoresDlg& dialog, const std::string& key) {
    for (const core::SourceField& field : dialog.source())
        if (field.key == key) return field.value;
    return "(none)";
}

} // namespace

class ImportScoresTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // A change of choice reads again only what it changes: another status value for the
    // abnormal cases swaps the groups read, another score column reads the cases anew, and
    // neither surveys the file again.
    void aChangeOfChoiceReadsOnlyWhatItChanges() {
        ImportScoresDlg dialog(write("choices.csv", "status,score,other\n"
                                                    "neg,1,9\nneg,2,8\nneg,2,7\nneg,1,9\n"
                                                    "pos,3,1\npos,2,2\nother,,\n"),
                               nullptr);
        QTRY_VERIFY(dialog.isReady() && dialog.Question->isVisibleTo(&dialog));
        dialog.LeaveOutOther->setChecked(true);
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
        const auto counts = [&] {
            QStringList rows;
            for (int row = 0; row < dialog.Categories->rowCount(); ++row)
                rows << dialog.Categories->item(row, 1)->text() + ":" +
                            dialog.Categories->item(row, 2)->text() + "/" +
                            dialog.Categories->item(row, 3)->text();
            return rows.join(' ');
        };
        QCOMPARE(dialog.AbnormalValue->currentText(), QString("pos"));
        QCOMPARE(counts(), QString("1:2/0 2:2/1 3:0/1"));
        const QString unreadable = dialog.Unreadable->text();

        dialog.AbnormalValue->setCurrentText("neg");
        QVERIFY(dialog.isReady() && dialog.Progress->isHidden()); // nothing read again
        QCOMPARE(counts(), QString("1:0/2 2:1/2 3:1/0"));
        QCOMPARE(dialog.Unreadable->text(), unreadable);
        QCOMPARE(sourceField(dialog, "n_abnormal"), "4");

        dialog.ScoreColumn->setCurrentIndex(2);
        QVERIFY(!dialog.isReady()); // the new column is read
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
        QCOMPARE(counts(), QString("1:1/0 2:1/0 7:0/1 8:0/1 9:0/2"));
        QCOMPARE(dialog.ScoreColumn->count(), 3); // the file was not surveyed again

        // Back to the column read before: its cases were kept, their groups swapped back too.
        dialog.AbnormalValue->setCurrentText("pos");
        dialog.ScoreColumn->setCurrentIndex(1);
        QVERIFY(dialog.isReady() && dialog.Progress->isHidden());
        QCOMPARE(counts(), QString("1:2/0 2:2/1 3:0/1"));
        QCOMPARE(dialog.Unreadable->text(), unreadable);
    }

    // Thousands grouped as an English spreadsheet writes them are read as such, unasked.
    void numbersTheColumnSettlesAreReadUnasked() {
        ImportScoresDlg dialog(write("english.tsv", "status\tscore\n0\t950\n0\t800\n0\t1,100\n"
                                                    "1\t1,200\n1\t2,100\n1\t900\n"),
                               nullptr);
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
        QVERIFY(dialog.DecimalMark->isHidden());
        QVERIFY(dialog.Question->isHidden());
        QCOMPARE(categoryScores(dialog),
                 (QStringList{"800", "900", "950", "1100", "1200", "2100"}));
        QCOMPARE(sourceField(dialog, "numbers"),
                 "decimal point, commas grouping thousands (the layout of its numbers)");
    }

    void numbersThatReadTwoWaysAreAsked() {
        ImportScoresDlg dialog(
            write("marks.csv", "status;score\n0;1.200\n1;1.476\n0;2.381\n1;3.100\n0;1.100\n"),
            nullptr);
        dialog.show();
        QTRY_VERIFY(dialog.isReady());
        QVERIFY(dialog.DecimalMark->isVisibleTo(&dialog));
        QVERIFY(dialog.Question->isVisibleTo(&dialog));
        QCOMPARE(dialog.Question->text(),
                 QString("The scores in \u201cscore\u201d can be read two ways: \u201c1.200\u201d "
                         "(line 2) is 1.2 with a decimal point, 1200 with a decimal comma; "
                         "\u201c1.476\u201d (line 3) is 1.476 with a decimal point, 1476 with a "
                         "decimal comma; \u201c2.381\u201d (line 4) is 2.381 with a decimal point, "
                         "2381 with a decimal comma. Which mark separates their decimals? Choose "
                         "it above."));
        QVERIFY(!acceptButton(dialog)->isEnabled());
        QCOMPARE(dialog.Categories->rowCount(), 0);

        dialog.DecimalMark->setCurrentIndex(1); // comma
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
        QVERIFY(dialog.Question->isHidden());
        QCOMPARE(categoryScores(dialog), (QStringList{"1100", "1200", "1476", "2381", "3100"}));
        QCOMPARE(sourceField(dialog, "numbers"),
                 "decimal comma, points grouping thousands (chosen)");
        dialog.DecimalMark->setCurrentIndex(0); // point
        QTRY_VERIFY(dialog.isReady() && categoryScores(dialog).value(0) == "1.1");
    }

    // Values in other letter cases are one; values beside the coding are named with their
    // lines, and only left out when the user says so.
    void statusValuesBesideTheCodingMayBeLeftOut() {
        QByteArray text = "diagnosis,score\n";
        for (int i = 0; i < 40; ++i)
            text += QByteArray(i % 2 ? (i % 4 == 3 ? "Diseased" : "diseased") : "healthy") + "," +
                    QByteArray::number((i * 7) % 23) + ".5\n";
        text += "Healty,3.5\n?,4\nunknown,2.5\nunknown,1.5\n";
        ImportScoresDlg dialog(write("stray.csv", text), nullptr);
        dialog.show();
        QTRY_VERIFY(dialog.isReady());
        QCOMPARE(dialog.AbnormalValue->count(), 2);
        QCOMPARE(dialog.AbnormalValue->currentText(), QString("diseased"));
        QVERIFY(dialog.LeaveOutOther->isVisibleTo(&dialog));
        QCOMPARE(dialog.LeaveOutOther->text(),
                 QString("&Leave out the 3 lines with other status values"));
        QCOMPARE(dialog.Question->text(),
                 QString("Besides \u201chealthy\u201d and \u201cdiseased\u201d the status column "
                         "holds \u201cHealty\u201d (1 line, line 42), \u201cunknown\u201d (2 "
                         "lines, the first on line 44). Leave those lines out to import the "
                         "others, or choose another column."));
        QVERIFY(!acceptButton(dialog)->isEnabled());

        dialog.LeaveOutOther->setChecked(true);
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
        QCOMPARE(acceptButton(dialog)->text(), QString("&Accept Without Them"));
        QCOMPARE(dialog.Unreadable->text(),
                 QString("40 cases read. 4 lines are left out (1 with the status \"Healty\", 1 "
                         "with no status, 2 with the status \"unknown\"):"));
        QCOMPARE(sourceField(dialog, "status_letter_case"),
                 "\"diseased\" also written \"Diseased\" (values differing only in letter case "
                 "are one)");
    }

    // A status column that cannot be one is refused each way in its own words, and choosing a
    // column that can takes the refusal back.
    void aStatusColumnThatCannotBeOneIsSaidWhy() {
        ImportScoresDlg dialog(write("columns.csv", "status,score,grade,site\n0,1.5,a,x\n"
                                                    "1,2.5,b,x\n0,0.5,c,x\n1,3.5,a,x\n"),
                               nullptr);
        dialog.show();
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
        const std::pair<int, QString> cases[] = {
            {2, "The status column holds 3 values: \u201ca\u201d (2 lines, the first on line "
                "2), \u201cb\u201d (1 line, line 3), \u201cc\u201d (1 line, line 4). A status "
                "is one of two. Choose another column."},
            {3, "The status column holds fewer than two values; a status is one of two."},
            {1, "The status and the score cannot be the same column."},
        };
        for (const auto& [column, message] : cases) {
            dialog.StatusColumn->setCurrentIndex(column);
            QVERIFY(dialog.Question->isVisibleTo(&dialog));
            QCOMPARE(dialog.Question->text(), message);
            QVERIFY(!acceptButton(dialog)->isEnabled());
        }
        dialog.StatusColumn->setCurrentIndex(0);
        QVERIFY(dialog.Question->isHidden());
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
    }

    // A file that cannot be read whole is refused with the line that stops it.
    void aFileItCannotSplitIsRefusedWithItsLine() {
        const std::pair<QByteArray, QString> cases[] = {
            {"status,score\n0,0.5\n1,\"0.7\n0,0.2\n1,0.9\n",
             "\u201cbroken.csv\u201d has a quote on line 3 that is never closed."},
            {"status,score\n0,0,62\n1,-0,91\n",
             "\u201cbroken.csv\u201d has 3 fields on line 2 (\"0,0,62\"), more than the 2 columns "
             "its header names; a value holding a comma, a decimal comma too, must be in quotes."},
        };
        for (const auto& [content, message] : cases) {
            ImportScoresDlg dialog(write("broken.csv", content), nullptr);
            QTRY_VERIFY(dialog.isReady());
            QCOMPARE(dialog.Question->text(), message);
            QVERIFY(!acceptButton(dialog)->isEnabled());
        }
    }

    // Rewritten after it was looked over: the cases are not read from the other file.
    void aFileChangedSinceItWasLookedOverIsNotImported() {
        const QString path = write("changing.csv", "status,a,b\n0,1.5,2\n1,2.5,1\n0,0.5,3\n"
                                                   "1,3.5,0\n0,1.25,2.5\n");
        ImportScoresDlg dialog(path, nullptr);
        dialog.show();
        QTRY_VERIFY(dialog.isReady());
        dialog.ScoreColumn->setCurrentIndex(1);
        QTRY_VERIFY(dialog.isReady() && acceptButton(dialog)->isEnabled());
        write("changing.csv", "status,a,b\n0,1.5,2\n1,2.5,1\n");
        dialog.ScoreColumn->setCurrentIndex(2);
        QTRY_VERIFY(dialog.isReady());
        QVERIFY(dialog.Question->isVisibleTo(&dialog));
        QCOMPARE(dialog.Question->text(),
                 QString("\u201cchanging.csv\u201d changed while it was read."));
        QVERIFY(!acceptButton(dialog)->isEnabled());
        QCOMPARE(dialog.categories().categories(), 0u);
    }

    // Cancel or closing the dialog mid-read, while it looks the file over or while it reads the
    // cases of a choice, stops the reading and drops its result: nothing is left to touch the
    // closed dialog, and nothing is left unfreed (the sanitizer build checks both).
    void closingMidReadLeavesNothingBehind() {
        QByteArray text = "status,score\n";
        for (int i = 0; i < 1500000; ++i)
            text += (i % 2 ? "1," : "0,") + QByteArray::number(i % 9973) + "\n";
        const QString path = write("large.csv", text);
        {
            auto* dialog = new ImportScoresDlg(path, nullptr);
            dialog->show();
            QVERIFY(!dialog->isReady());
            QVERIFY(dialog->Progress->isVisible());
            dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            delete dialog;
        }
        {
            auto* dialog = new ImportScoresDlg(path, nullptr);
            dialog->show();
            // Looked over: the cases of the columns it settles are being read.
            QTRY_VERIFY_WITH_TIMEOUT(dialog->StatusColumn->isEnabled(), 60000);
            QVERIFY(!dialog->isReady());
            QVERIFY(dialog->Progress->isVisible());
            dialog->close();
            delete dialog;
        }
        // The readings stop at their next piece of the file and end by themselves.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        // The same file read to its end in a dialog left open.
        ImportScoresDlg dialog(path, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isReady(), 60000);
        QVERIFY(dialog.Unreadable->text().startsWith("All 1500000 cases read."));
    }

    // Twenty thousand columns: the preview shows a few hundred and says so; every column can
    // still be chosen.
    void aWideFileIsPreviewedInPart() {
        QByteArray header = "status,score", line;
        for (int k = 3; k <= 20000; ++k)
            header += ",c" + QByteArray::number(k);
        QByteArray text = header + "\n";
        for (int row = 0; row < 50; ++row) {
            line = QByteArray::number(row % 2) + "," + QByteArray::number(row * 37 % 50) + ".5";
            for (int k = 3; k <= 20000; ++k)
                line += "," + QByteArray::number((row + k) % 7);
            text += line + "\n";
        }
        ImportScoresDlg dialog(write("wide.csv", text), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isReady() && acceptButton(dialog)->isEnabled(), 30000);
        QCOMPARE(dialog.Preview->columnCount(), int(core::kPreviewColumns));
        QCOMPARE(dialog.Preview->rowCount(), 50);
        QVERIFY(dialog.PreviewNote->isVisibleTo(&dialog));
        QCOMPARE(dialog.PreviewNote->text(),
                 QString("The preview shows the first 200 of 20000 columns."));
        QCOMPARE(dialog.ScoreColumn->count(), 20000);
        QCOMPARE(dialog.ScoreColumn->currentIndex(), 1);
    }
};

int main(int argc, char** argv) {
    // Remembered choices go to a settings folder of this run's own, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    dalvira::test::TestApp testApp(argc, argv);
    ImportScoresTest tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "import_scores_test.moc"
