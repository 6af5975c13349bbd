#pragma once

// The overview in a corner of the canvas: the whole drawing as coloured rectangles, each table's
// in its table colour, the relationships as thin lines while there are few enough to tell apart,
// and the part the canvas shows as a frame over it. A click centres the view on the point clicked;
// dragging the frame pans live; the arrow keys pan by a tenth of the view. It shows only while the
// user wants it and the diagram does not fit the view.
//
// The drawing is kept as one picture, made again only when the tables, their places, the table
// detail, the appearance or the minimap's own size change; a pan or a zoom repaints that picture
// and moves the frame over it.

// moc cannot parse the standard library's concepts; it needs none of these declarations.
#ifndef Q_MOC_RUN
#include "model/DatabaseSchema.h"
#include "model/LayoutConfiguration.h"
#endif

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace ketterly {

class AppState;
class ERDCanvasView;

class MinimapView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double padding = 6; // points between the panel's edge and the drawing
    static constexpr int largestWidth = 200, largestHeight = 150;
    static constexpr int smallestSide = 48;

    MinimapView(AppState& state, ERDCanvasView& canvas, QWidget* parent = nullptr);

    // Whether the user wants the minimap (View › Show Minimap). It shows while wanted, with a
    // document, when the diagram's tables do not all lie in the view.
    bool isWanted() const { return wanted_; }
    void setWanted(bool wanted);

    // The drawing's size fitted into 200 × 150 points, padding included, each side at least 48.
    QSize sizeHint() const override;

    // Minimap points per diagram point, and the conversions between the two planes.
    double scale() const;
    QPointF toMinimap(QPointF diagramPoint) const;
    QPointF toDiagram(QPointF minimapPoint) const;
    // The part of the diagram the canvas shows, in minimap points.
    QRectF viewFrame() const;
    // The picture of the drawing the minimap paints from: made on the first paint after the
    // drawing or the minimap's size changed, and kept for every paint after.
    const QImage& picture() const { return drawing_.picture; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void drawingChanged();
    void followView();
    QRectF drawingArea() const; // where the drawing lies, in minimap points
    QRectF visibleArea() const; // the canvas's view, in diagram points
    void renderPicture();
    void paintDrawing(QPainter& painter, Appearance appearance) const;
    void centreOn(QPointF minimapPoint);
    void panView(QPointF delta); // in diagram points
    void showCursor(QPointF point);

    AppState& state_;
    ERDCanvasView& canvas_;
    bool wanted_ = true;
    // A table as the picture shows it: its node at its displayed place, in diagram points.
    struct Node {
        QRectF rect;
        TableColor color;
    };
    // The nodes of a document as shown with its detail and dragged places.
    struct Drawing {
        std::weak_ptr<const DatabaseSchema> schema;
        TableDetail detail = TableDetail::all;
        std::map<std::string, Point> positions;
        std::vector<Node> nodes; // in the schema's order
        QRectF tablesBounds;     // the nodes alone, diagram points
        QImage picture;          // drawn when first shown, kept until it changes
        bool shows(const std::shared_ptr<const DatabaseSchema>& other, TableDetail otherDetail,
                   const std::map<std::string, Point>& otherPositions) const {
            return schema.lock() == other && detail == otherDetail && positions == otherPositions;
        }
    };
    Drawing drawing_;
    // The whole diagram's drawing, kept while a focus shows part of it: Show All finds it again
    // instead of working out ten thousand nodes anew.
    Drawing whole_;
    QRectF drawingBounds_; // with the room around them that exports leave

    // A press and the drag that may follow it.
    bool dragging_ = false;
    bool moved_ = false;
    QPointF pressPoint_;
    QPointF grab_; // from the frame's centre to the pointer
};

} // namespace ketterly
