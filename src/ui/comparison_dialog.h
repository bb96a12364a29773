// The comparison of every method on the critical circle of the current results: the
// specified methods and the comparison methods (Spencer, Morgenstern-Price, Janbu, the
// textbook Bishop) on the same slices, as a table in a dialog.
#pragma once

#include <QDialog>

#include "analysis/comparison_run.h"

class QLabel;
class QTableWidget;

namespace keltora::ui {

class SectionDocument;

class ComparisonDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ComparisonDialog(QWidget* parent = nullptr);

    // Shows the table of one circle (a table without a mass shows why there is none).
    void setTable(const ComparisonTable& table);
    // Shows a reason instead of a table (no results, a straight slip).
    void setReason(const QString& text);

    QTableWidget* grid() const { return grid_; }
    QLabel* heading() const { return heading_; }

  private:
    QLabel* heading_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

// "手法別の安全率(&H)": the comparison on the critical circle of the document's results,
// shown modal over `parent`.
void showMethodComparison(QWidget* parent, const SectionDocument& document);

} // namespace keltora::ui
