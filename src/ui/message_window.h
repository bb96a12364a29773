// The message window of a running calculation: eight lines of progress text, progress
// bars for the current grid and for the whole run, and the abort control "計算中止".
#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

namespace keltora::ui {

class MessageWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kLines = 8;

    explicit MessageWindow(QWidget* parent = nullptr);

    // Line 1..8 (others are ignored).
    void setLine(int line, const QString& text);
    QString line(int line) const;
    void clearLines();
    // Progress of the current grid: `done` of `total` centres (total 0 = unknown).
    void setProgress(long long done, long long total);
    // Progress of the whole run: grid `grid` (0-based) of `grids`, `done` of its `total`
    // centres. Each grid takes an equal share of the bar (a grid's centres are not known
    // before the grid before it has found its minimum).
    void setRunProgress(int grid, int grids, long long done, long long total);
    // The whole run's bar in thousandths (0 when the number of grids is unknown).
    static int runPerMille(int grid, int grids, long long done, long long total);
    int runProgressValue() const;
    int gridProgressValue() const;
    // Shows the window for a new run: lines cleared, abort control enabled and focused.
    void begin();
    // The abort control was used once; it stays disabled until the next begin().
    bool abortRequested() const { return abortRequested_; }

    QPushButton* stopControl() const { return stop_; }

  signals:
    // The user asked to stop the calculation (abort control, Escape or closing the window).
    void abortClicked();

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void requestAbort();

    std::array<QLabel*, kLines> lines_{};
    QProgressBar* progress_ = nullptr;
    QProgressBar* runProgress_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool abortRequested_ = false;
};

} // namespace keltora::ui
