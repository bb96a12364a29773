// The circle search by a comparison method from the main window: the method asked for, the
// run on the calculation worker, its critical circle drawn over the section and its tables
// in the result table, all kept beside the section's own results and never in place of them.
#pragma once

#include <QDialog>
#include <QObject>

#include "analysis/comparison_methods.h"
#include "edit/comparison_search_rules.h"

class QComboBox;
class QPainter;

namespace keltora {
class ViewTransform;
struct CalculationRun;
} // namespace keltora

namespace keltora::ui {

class CalculationCommands;
class MainWindow;

// Asks for the comparison method of the search.
class ComparisonMethodDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ComparisonMethodDialog(QWidget* parent = nullptr);
    ComparisonMethod method() const;
    void setMethod(ComparisonMethod method);
    QComboBox* methodBox() const { return box_; }

  private:
    QComboBox* box_ = nullptr;
};

class ComparisonSearchCommand : public QObject {
    Q_OBJECT
  public:
    // Adds its commands to the calculation menu after "手法別の安全率(&H)".
    ComparisonSearchCommand(MainWindow& window, CalculationCommands& commands);

    // "比較手法で円弧探索(&M)...": asks for the method and starts the search.
    void run();
    // Starts the search by `method` without asking; false when refused or a run is going on.
    bool start(ComparisonMethod method);
    // The search at once on this thread, without message boxes (scripted pictures); the
    // messages go to the standard error.
    void runNow(ComparisonMethod method);
    // "比較手法の結果表示(&V)": the result table showing the comparison search.
    void showResultTable();

    const ComparisonSearchKeeper& keeper() const { return keeper_; }
    // Draws the kept critical circle and its label over the view.
    void paint(QPainter& painter, const ViewTransform& view) const;

  signals:
    // The search ended and its outcome was shown.
    void finished();

  private:
    void onFinished(const CalculationRun& run, bool quiet);
    void sectionChanged();
    void refresh();

    MainWindow& window_;
    CalculationCommands& commands_;
    ComparisonSearchKeeper keeper_;
    ComparisonMethod lastMethod_ = ComparisonMethod::Spencer;
};

} // namespace keltora::ui
