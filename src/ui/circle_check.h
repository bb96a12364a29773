// The mouse mode "円弧を指定して計算" in the main window: the circle follows the mouse with
// the factor of safety of the section's method, a click fixes it, and a panel shows its
// factor, moments, slices and the comparison methods on it.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointF>

#include <memory>
#include <optional>

#include "analysis/trial_circle.h"
#include "edit/circle_check_mode.h"

class QLabel;
class QPainter;
class QPlainTextEdit;
class QShortcut;
class QTableWidget;

namespace keltora {
class ViewTransform;
}

namespace keltora::ui {

class ComparisonDialog;
class EditModeWiring;
class MainWindow;

// What the fixed circle gives: F, the moments, the record as `keltora circle` prints it,
// the slices of the governing mass and the comparison methods on the circle.
class CircleCheckPanel : public QDialog {
    Q_OBJECT
  public:
    explicit CircleCheckPanel(QWidget* parent = nullptr);
    void setCircle(const SlopeModel& model, const TrialCircle& circle, int decimals);

    QLabel* summary() const { return summary_; }
    QPlainTextEdit* record() const { return record_; }
    QTableWidget* slices() const { return slices_; }
    ComparisonDialog* comparison() const { return comparison_; }

  private:
    QLabel* summary_ = nullptr;
    QPlainTextEdit* record_ = nullptr;
    QTableWidget* slices_ = nullptr;
    ComparisonDialog* comparison_ = nullptr;
};

class CircleCheckCommand : public QObject {
    Q_OBJECT
  public:
    CircleCheckCommand(MainWindow& window, EditModeWiring* modes);

    void enter();
    void leave();
    const CircleCheckMode& mode() const { return mode_; }
    // The circle following the mouse or fixed, as last evaluated.
    const std::optional<TrialCircle>& live() const { return live_; }
    CircleCheckPanel& panel() { return *panel_; }

    void leftClick(Point2 p);
    void rightClick();
    void mouseMove(Point2 p);
    void paint(QPainter& painter, const ViewTransform& view) const;

  private:
    const TrialCircleEvaluator* evaluator();
    void evaluateLive();
    void sync();

    MainWindow& window_;
    EditModeWiring* modes_;
    CircleCheckMode mode_;
    std::optional<TrialCircle> live_;
    CircleCheckPanel* panel_ = nullptr;
    QShortcut* escape_ = nullptr;
    // The section's method prepared for the document revision it was built from.
    quint64 builtFor_ = ~quint64{0};
    std::unique_ptr<PolygonTable> polygons_;
    std::unique_ptr<TrialCircleEvaluator> evaluator_;
};

} // namespace keltora::ui
