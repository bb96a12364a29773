// The dialog of the probabilistic settings: the random variables with their distributions,
// which soil values of each block and which loads they stand for, and how the run samples.
// A confirmation stores the settings in the document as one undo step; a fault is named
// beside the buttons with its cell selected, and nothing is stored.
#pragma once

#include <QDialog>

#include "edit/probability_settings_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace keltora::ui {

class SectionDocument;

class ProbabilitySettingsDialog : public QDialog {
    Q_OBJECT
  public:
    ProbabilitySettingsDialog(SectionDocument& document, QWidget* parent = nullptr);

    // The cells as the dialog shows them now.
    ProbabilityCells cells() const;
    // Reads the cells; stores them (one undo step) when they read and differ from the
    // document's. False, with the fault shown and its cell selected, when they do not read.
    bool confirm();

  private:
    void load(const ProbabilityCells& cells);
    void addVariableRow(const std::array<std::string, kVariableColumns>& row);
    void showFault(const CellFault& fault);
    void updateVariableColumns(int row);

    SectionDocument& document_;
    QTabWidget* tabs_ = nullptr;
    QTableWidget* variables_ = nullptr;
    QTableWidget* blocks_ = nullptr;
    QTableWidget* loads_ = nullptr;
    QLineEdit* samples_ = nullptr;
    QLineEdit* seed_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QComboBox* sampling_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLabel* fault_ = nullptr;
    std::vector<int> blockNumbers_;
};

// Opens the dialog over the main window's document (modal).
void showProbabilitySettings(SectionDocument& document, QWidget* parent);

} // namespace keltora::ui
