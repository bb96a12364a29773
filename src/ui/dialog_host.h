// What the condition dialogs and table editors need from the window that opens them besides
// the edit document: the remembered window sizes, message boxes, file choice, redraws and
// the typed-terrain preview. The main window provides it; tests provide a scripted one.
#pragma once

#include <QSize>
#include <QString>

#include <functional>

#include "model/message.h"
#include "model/model.h"

namespace keltora::ui {

// Window-size entries of the settings file.
enum WindowSizeEntry : int {
    kSizeCalcConditions = 1,
    kSizeCircleSettings = 2,
    kSizeLineByAngle = 3,
    kSizeLineBySegments = 4,
    kSizeReferenceLine = 5,
    kSizeSheetPile = 6,
    kSizeDisplaySettings = 7,
    kSizeDrawSettings = 8,
    kSizeCoordinateInput = 9,
    kSizePointTable = 10,
    kSizeLineTable = 11,
    kSizeBlock = 12,
    kSizeParallelLine = 14,
    kSizeDxfImport = 15,
};

class DialogHost {
  public:
    virtual ~DialogHost() = default;
    virtual QSize windowSize(int entry) const = 0;
    virtual void rememberWindowSize(int entry, QSize size) = 0;
    // A message box with the message's caption.
    virtual void tell(const Message& message) = 0;
    // A file to import did not read whole (`what` names it, `warnings` say how): true when
    // the user says to import what was read anyway (いいえ is the default). Without a
    // window to ask, no.
    virtual bool confirmLostData(const QString& what, const MessageList& warnings)
    {
        (void)what;
        (void)warnings;
        return false;
    }
    // A file-open dialog: the chosen path, or an empty text when cancelled.
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
    // The folder of the data files (the file dialogs start there).
    virtual QString dataDirectory() const = 0;
    virtual void setDataDirectory(const QString& directory) = 0;
    // Redraw of the main view (variant 1: points, 2: lines from the table being edited) and
    // the all-show fit.
    virtual void redraw(int variant) = 0;
    virtual void fitAll() = 0;
    // While a table editor is open, the view draws the model as changed by `preview`
    // (empty: the model itself again).
    virtual void setDrawPreview(std::function<void(SlopeModel&)> preview) = 0;
};

} // namespace keltora::ui
