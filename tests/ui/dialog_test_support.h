// Shared pieces of the dialog tests: a scripted dialog host and a document fixture.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "analysis/results.h"
#include "edit/edit_document.h"
#include "test_support.h"
#include "ui/dialog_host.h"

namespace keltora::test {

// Records what the dialogs asked of their window and answers file dialogs from a queue.
class FakeDialogHost : public ui::DialogHost {
  public:
    std::map<int, QSize> sizes;
    std::vector<Message> told;
    std::deque<QString> files;
    std::vector<int> redraws;
    int fits = 0;
    QString directory;
    std::function<void(SlopeModel&)> preview;

    QSize windowSize(int entry) const override
    {
        auto it = sizes.find(entry);
        return it == sizes.end() ? QSize(400, 400) : it->second;
    }
    void rememberWindowSize(int entry, QSize size) override { sizes[entry] = size; }
    void tell(const Message& m) override { told.push_back(m); }
    QString openFileName(const QString&, const QString&) override
    {
        if (files.empty()) return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
    QString dataDirectory() const override { return directory; }
    void setDataDirectory(const QString& d) override { directory = d; }
    void redraw(int variant) override { redraws.push_back(variant); }
    void fitAll() override { ++fits; }
    void setDrawPreview(std::function<void(SlopeModel&)> p) override { preview = std::move(p); }
};

// The application of the GUI tests (offscreen).
QApplication& dialogApp();

// A document with a small section: four points on a square, three boundary lines, a
// block; loaded (modified 0) and with valid results (calcState 1).
struct DialogFixture {
    TempDir start;
    FakeDialogHost host;
    // The edit document the window uses; set-up writes go through its adjust().
    std::unique_ptr<EditDocument> document;
    int resultSets = 0; // results handed to the document

    DialogFixture();
    const SlopeModel& model() const { return document->model(); }
    // Marks the model as loaded with valid results again.
    void markLoaded();
};

// Replaces the text of an edit box as the user would: select all, type, leave the box.
void typeInto(QWidget* dialog, const char* objectName, const QString& text);

// Finds a child by objectName or fails the test.
template <typename W> W* child(QWidget* parent, const char* objectName)
{
    W* w = parent->findChild<W*>(QString::fromLatin1(objectName));
    if (!w) ADD_FAILURE() << "no control " << objectName;
    return w;
}

} // namespace keltora::test
