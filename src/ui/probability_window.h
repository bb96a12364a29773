// The probability-of-failure window: runs the analysis of the section with the settings
// beside it (NAME.kel.json) on a worker thread with progress and abort, and shows the
// statistics, the histogram and cumulative distribution of F (Fa and 1.0 marked), the
// convergence of P(F < Fa), the tornado and spider plots and the mechanisms found.
#pragma once

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "analysis/probability.h"
#include "model/model.h"

class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QTimer;

namespace keltora::ui {

class MainWindow;

// The six plots of a finished run into `area` (the window's plots and the PDF's second page).
void paintProbabilityPlots(QPainter& painter, const QRectF& area, const ProbabilityResult& result);

// The six plots of a finished run, painted from the result alone.
class ProbabilityPlots : public QWidget {
  public:
    explicit ProbabilityPlots(QWidget* parent = nullptr);
    void setResult(std::shared_ptr<const ProbabilityResult> result);
    QSize sizeHint() const override { return {960, 560}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::shared_ptr<const ProbabilityResult> result_;
};

class ProbabilityWindow : public QWidget {
    Q_OBJECT
  public:
    // Reads the settings beside sectionPath; the model is copied for the run.
    ProbabilityWindow(const SlopeModel& model, std::filesystem::path sectionPath,
                      QWidget* parent = nullptr);
    // A running analysis is asked to stop and waited for.
    ~ProbabilityWindow() override;

    // The settings to run with instead of the file beside the section (the document's).
    void setSettings(const ProbabilitySettings& settings) { given_ = settings; }

    // Starts the run; false (and the reason shown) when the settings cannot be used.
    bool start();
    void requestAbort();
    bool isRunning() const { return thread_.joinable(); }
    // The last finished run, null before.
    std::shared_ptr<const ProbabilityResult> result() const { return result_; }
    // The report of the last run as a PDF (A4 landscape: the inputs and the statistics, then
    // the plots), written through the safe save. False and *error when it cannot be.
    bool savePdf(const QString& path, QString* error = nullptr) const;

    struct Shared; // what the run's thread shares with the window

  signals:
    void finished();

  private:
    void poll();
    void showResult();

    std::unique_ptr<SlopeModel> model_;
    std::filesystem::path sectionPath_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::shared_ptr<const ProbabilityResult> result_;
    ProbabilitySettings settings_; // of the last run
    std::optional<ProbabilitySettings> given_;
    QLabel* summary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* abort_ = nullptr;
    QPushButton* pdf_ = nullptr;
    ProbabilityPlots* plots_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Opens the window for the main window's document, with the document's settings (set in the
// settings dialog, or read with the section from the file beside it).
void showProbabilityWindow(MainWindow& window);

} // namespace keltora::ui
