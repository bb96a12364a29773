// The drawing area: image, marks, rubber band and mouse events in section coordinates.
#include "ui/section_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace keltora::ui {

SectionView::SectionView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    // Keys reach the view when it is clicked (space + drag pans).
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(50, 50);
    transform_.setImageSize(width(), height());
}

void SectionView::setImage(QImage image)
{
    image_ = std::move(image);
    update();
}

void SectionView::setOverlay(Overlay overlay)
{
    overlay_ = std::move(overlay);
    update();
}

void SectionView::addResultOverlay(Overlay overlay)
{
    if (overlay) resultOverlays_.push_back(std::move(overlay));
    update();
}

void SectionView::setRubberBand(std::optional<std::pair<QPoint, QPoint>> band)
{
    band_ = std::move(band);
    update();
}

void SectionView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(0, 0, image_);
    for (const Overlay& drawing : resultOverlays_) {
        p.save();
        drawing(p, transform_);
        p.restore();
    }
    if (overlay_) {
        p.save();
        overlay_(p, transform_);
        p.restore();
    }
    if (band_) {
        // Inverting pen: the band shows on every colour of the figure.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(band_->first, band_->second).normalized());
    }
}

void SectionView::resizeEvent(QResizeEvent* event)
{
    transform_.setImageSize(width(), height());
    QWidget::resizeEvent(event);
    emit resized(size());
}

void SectionView::mousePressEvent(QMouseEvent* event)
{
    const QPoint px = event->position().toPoint();
    // Panning is no click of the modes.
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && spaceHeld_)) {
        panFrom_ = px;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    const Point2 world = transform_.screenToWorld(px.x(), px.y());
    if (event->button() == Qt::LeftButton) {
        if (filter_ && filter_(MouseKind::LeftDown, px)) return;
        emit leftClicked(world, px);
    } else if (event->button() == Qt::RightButton) {
        if (filter_ && filter_(MouseKind::RightDown, px)) return;
        emit rightClicked(world, px);
    }
}

void SectionView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint px = event->position().toPoint();
    if (panFrom_) {
        const QPoint d = px - *panFrom_;
        panFrom_ = px;
        if (!d.isNull()) emit panned(d.x(), d.y());
    }
    const Point2 world = transform_.screenToWorld(px.x(), px.y());
    if (filter_ && filter_(MouseKind::Move, px)) {
        // still reported: the coordinate readout follows the mouse in every mode
    }
    emit mouseMoved(world, px);
    if (!panFrom_ && (event->buttons() & Qt::LeftButton)) emit leftDragged(world, px);
}

void SectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (panFrom_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        panFrom_.reset();
        setCursor(spaceHeld_ ? Qt::OpenHandCursor : Qt::CrossCursor);
    }
}

void SectionView::wheelEvent(QWheelEvent* event)
{
    wheelRest_ += event->angleDelta().y();
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps != 0) emit wheelZoom(event->position().toPoint(), steps);
    event->accept();
}

void SectionView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = true;
        if (!panFrom_) setCursor(Qt::OpenHandCursor);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SectionView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld_ = false;
        if (!panFrom_) setCursor(Qt::CrossCursor);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void paintPlateLabel(QPainter& p, const QString& text, const QColor& colour, QPointF anchor,
                     bool above)
{
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics fm(font);
    QRectF box(0, 0, fm.horizontalAdvance(text) + 8, fm.height() + 4);
    if (above)
        box.moveCenter(anchor - QPointF(0, box.height() / 2));
    else
        box.moveTopLeft(anchor);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 190));
    p.drawRect(box);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace keltora::ui
