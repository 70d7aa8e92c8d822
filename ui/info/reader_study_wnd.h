#pragma once

#include "core/input/reader_study.h"
#include "core/stats/reader_study_analysis.h"
#include "reader_study_plot.h"
#include "ui/common/menu.h"

#include <QMainWindow>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;
class QWidget;

namespace dalvira {

// A reader study: several readers rate the same cases with two or more tests. The window reads
// the file in the background, asks for the columns and the truth coding the file does not name,
// and shows the readers-by-tests table of areas, the tests of equal mean areas for readers in
// general (random readers) and for these readers (fixed readers), or DeLong's test for one
// reader, the pairs of tests, the variance components on request, and a figure of the curves.
class ReaderStudyWnd : public QMainWindow, public MenuClient {
    Q_OBJECT

public:
    static ReaderStudyWnd* shared();

    explicit ReaderStudyWnd(QWidget* parent = nullptr);
    ~ReaderStudyWnd() override;

    QPushButton* OpenBtn = nullptr;
    QLabel* FileFld = nullptr;
    QComboBox* CovarianceChoice = nullptr;
    // The columns, shown when the file does not name them all, and the truth of the abnormal
    // cases when it is no coding Dalvira knows.
    QWidget* ColumnsBox = nullptr;
    std::array<QComboBox*, core::kStudyColumns> ColumnChoice{};
    QComboBox* AbnormalValue = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* NoteFld = nullptr; // what is missing, or why the file cannot be analysed
    QTableWidget* AreasTable = nullptr;
    QLabel* TestFld = nullptr; // the tests of equal means: a sentence each, and the pairs
    QCheckBox* ComponentsBtn = nullptr;
    QLabel* ComponentsFld = nullptr;
    StudyPlot* Plot = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* SaveFigureBtn = nullptr;

    // Reads `path` in the background, as choosing it in the file dialog does.
    void openFile(const QString& path);
    // Nothing is being read or worked out.
    bool isReady() const { return worker_ == nullptr; }
    const std::optional<core::ReaderStudyAnalysis>& analysis() const { return analysis_; }

    void OpenBtn_Action();
    void CancelBtn_Action();
    void CopyBtn_Action();
    void SaveBtn_Action();
    void SaveFigureBtn_Action();
    bool FilePrint_Action();
    void Event_EnableMenuItems() override;

private:
    // What one run in the background is to do: read the file (or take the study read last)
    // and work out the analysis.
    struct Job {
        QString path;
        core::StudyRequest columns;
        core::StudyCovariance covariance = core::StudyCovariance::DeLong;
        std::shared_ptr<const core::ReaderStudy> study; // read already: only the analysis
    };
    struct Outcome;

    void buildControls();
    void start(Job job);
    void finished(const Outcome& outcome);
    void showStudy(const Outcome& outcome);
    void askForColumns(const core::StudyFile& file);
    void Column_Change();
    void Covariance_Change();
    core::StudyCovariance covariance() const; // as chosen
    void withdraw(const QString& note);
    QString studyName() const;
    std::string delimited(char separator) const;

    QString path_;
    core::StudyRequest columns_;
    std::shared_ptr<const core::ReaderStudy> study_;
    std::vector<core::SourceField> source_;
    std::optional<core::ReaderStudyAnalysis> analysis_;

    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<std::atomic<int>> permille_;
    std::optional<Job> next_; // asked for while another run was under way
};

} // namespace dalvira
