#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include <memory>
#include <vector>

namespace kivo::qt {

class BarController;

// Draws every line of the bars-and-beats ruler, with its label and the
// double end line, as one item: a song of a few hundred bars has a thousand
// lines and more. The item covers only the part of the ruler in view (the
// ruler item's viewportX and viewportWidth, when it has them) and draws the
// lines there as their records stand; earlier lines lie on top. Two nodes
// draw them whatever their number: the band of the labels is a picture, and
// below it the lines are a picture one pixel high, stretched down to the
// ruler's foot, so that the software scene graph has two regions to work out
// however many lines a frame shows.
class BarsBeatsRulerItem : public QQuickItem
{
    Q_OBJECT

public:
    // A child of the ruler item, as high as it.
    explicit BarsBeatsRulerItem(QQuickItem* region);
    ~BarsBeatsRulerItem() override;

    // The lines to draw, owned by the caller, who keeps them until it
    // hands over others (or none).
    void SetLines(const std::vector<std::unique_ptr<BarController>>* lines);
    // Only lines [begin, end) are laid out for the view; the others are not
    // looked at. All of them until told otherwise.
    void SetLaidOut(std::size_t begin, std::size_t end);
    // Draws the lines again; while any of them fades, once a frame until
    // the fades end.
    void Refresh();

    // Indices of the lines the item draws now, in drawing order, also
    // while it is hidden.
    std::vector<std::size_t> DrawnLines() const;

    // The font of the labels, which the collision test measures.
    static QFont LabelFont();

signals:
    // The item has taken the view's place and size.
    void viewportFollowed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private slots:
    void FollowViewport();
    void Animate();

private:
    bool AnyFading() const;
    bool InView(const BarController& line, double left, double right) const;
    // The height of the band the labels lie in, from the top.
    double BandHeight() const;
    QImage PaintBand(double height) const;
    QImage PaintStrip() const;
    void PaintLines(QPainter* painter) const;

    QPointer<QQuickItem> region_;
    const std::vector<std::unique_ptr<BarController>>* lines_ = nullptr;
    std::size_t laidBegin_ = 0;
    std::size_t laidEnd_ = static_cast<std::size_t>(-1);
    QFont font_;
    QTimer fadeFrames_;
};

} // namespace kivo::qt
