// The drawing area of the main window (Image1): shows the off-screen image of the last
// full redraw, the current mode's marks and the rubber band over it, and turns mouse
// events into section coordinates.
#pragma once

#include <QImage>
#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "edit/view_transform.h"

namespace keltora::ui {

class SectionView : public QWidget {
    Q_OBJECT
  public:
    explicit SectionView(QWidget* parent = nullptr);

    // The view state: the transform between section metres and image pixels.
    ViewTransform& transform() { return transform_; }
    const ViewTransform& transform() const { return transform_; }

    // The completed image of the last redraw (same size as the widget).
    void setImage(QImage image);
    const QImage& image() const { return image_; }

    // The current mode's marks, painted over the image after every redraw and repaint.
    using Overlay = std::function<void(QPainter&, const ViewTransform&)>;
    void setOverlay(Overlay overlay);
    // Drawings of what is kept beside the document's results (a comparison search's critical
    // circle, a circle being checked), painted over the image in the order added, under the
    // mode's marks. Each draws nothing while it has nothing to show.
    void addResultOverlay(Overlay overlay);

    // A rectangle drawn between two pixel corners in inverting colours (area commands).
    void setRubberBand(std::optional<std::pair<QPoint, QPoint>> band);

    // Mouse events handled before the signals (the area commands): returns true when
    // the event was taken.
    enum class MouseKind { LeftDown, RightDown, Move };
    using MouseFilter = std::function<bool(MouseKind, QPoint)>;
    void setMouseFilter(MouseFilter filter) { filter_ = std::move(filter); }

  signals:
    void leftClicked(keltora::Point2 world, QPoint px);
    void rightClicked(keltora::Point2 world, QPoint px);
    void mouseMoved(keltora::Point2 world, QPoint px);
    void resized(QSize size);
    // The wheel turned by `steps` notches (positive away from the user) over pixel px.
    void wheelZoom(QPoint px, int steps);
    // A drag with the middle button, or with the left one while space is held, moved the
    // section by (dx, dy) pixels.
    void panned(int dx, int dy);
    // The mouse moved with the left button held (not panning): a drag in the modes.
    void leftDragged(keltora::Point2 world, QPoint px);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    ViewTransform transform_;
    QImage image_;
    Overlay overlay_;
    std::vector<Overlay> resultOverlays_;
    MouseFilter filter_;
    std::optional<std::pair<QPoint, QPoint>> band_;
    int wheelRest_ = 0;           // eighths of a degree not yet a whole notch
    bool spaceHeld_ = false;      // space + left drag pans
    std::optional<QPoint> panFrom_; // the last position of a pan drag
};

// A bold label on a dark plate, readable over every colour of the figure (the result
// overlays' labels). The plate sits with its bottom centre (above = true) or its top left
// corner at `anchor` (pixels).
void paintPlateLabel(QPainter& painter, const QString& text, const QColor& colour,
                     QPointF anchor, bool above);

} // namespace keltora::ui

Q_DECLARE_METATYPE(keltora::Point2)
