// The document object: the edit document's notices as signals.
#include "ui/section_document.h"

#include "analysis/results.h"

namespace keltora::ui {

SectionDocument::SectionDocument(std::filesystem::path startDirectory, QObject* parent)
    : QObject(parent), edit_(std::move(startDirectory))
{
    edit_.setListener([this](const EditDocument::Notice& n) {
        if (n.changed) emit changed();
        if (n.undoState) emit undoStateChanged();
        if (n.leavesMode) emit modeLeft();
    });
}

SectionDocument::~SectionDocument()
{
    edit_.setListener({});
}

void SectionDocument::setResults(std::shared_ptr<CalculationResults> results)
{
    edit_.setResults(std::move(results));
}

} // namespace keltora::ui
