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
// lines there as their records stand; earlier lines lie on top. Only the
// band of the labels is a picture; below it the lines are rectangles of the
// scene graph, which cost nothing where there is no line when the window
// draws a frame.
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
    // Draws the lines again; while any of them fades, once a frame until
    // the fades end.
    void Refresh();

    // Indices of the lines the item draws now, in drawing order, also
    // while it is hidden.
    std::vector<std::size_t> DrawnLines() const;

    // The font of the labels, which the collision test measures.
    static QFont LabelFont();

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
    void PaintLines(QPainter* painter) const;
    void UpdateLinesBelow(QSGNode* root, double band) const;

    QPointer<QQuickItem> region_;
    const std::vector<std::unique_ptr<BarController>>* lines_ = nullptr;
    QFont font_;
    QTimer fadeFrames_;
};

} // namespace kivo::qt
