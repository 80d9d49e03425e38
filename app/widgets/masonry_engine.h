#pragma once

#include "widgets/masonry_layout.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The bookkeeping behind MasonryGrid: follows a list model, keeps every cell's height
// (measured once its delegate has existed, estimated before) and answers where each
// cell goes and which cells a viewport needs. It holds no items; the grid creates and
// destroys delegates from its answers, so a long list costs a few numbers per row.
// Coordinates are those of the cell area: x from the left edge of the first column,
// y from the top of the first row. The optional tail is one more cell after the rows.
class MasonryEngine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY geometryChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY geometryChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY geometryChanged)
    Q_PROPERTY(bool hasTail READ hasTail WRITE setHasTail NOTIFY geometryChanged)
    Q_PROPERTY(double tailHeight READ tailHeight WRITE setTailHeight NOTIFY geometryChanged)
    // Height assumed for a row whose delegate has not been measured; 0 means a square.
    Q_PROPERTY(
        double estimatedHeight READ estimatedHeight WRITE setEstimatedHeight NOTIFY geometryChanged)
    Q_PROPERTY(double cellWidth READ cellWidth NOTIFY geometryChanged)
    Q_PROPERTY(int count READ count NOTIFY layoutChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)

public:
    explicit MasonryEngine(QObject* parent = nullptr);

    QAbstractItemModel* model() const { return _model; }
    void setModel(QAbstractItemModel* model);
    int columns() const { return _layout.columns(); }
    void setColumns(int columns);
    double spacing() const { return _layout.spacing(); }
    void setSpacing(double spacing);
    double width() const { return _width; }
    void setWidth(double width);
    bool hasTail() const { return _hasTail; }
    void setHasTail(bool hasTail);
    double tailHeight() const { return _tailHeight; }
    void setTailHeight(double height);
    double estimatedHeight() const { return _estimatedHeight; }
    void setEstimatedHeight(double height);

    double cellWidth() const;
    // Rows of the model (the tail not included).
    int count() const { return _rows; }
    double contentHeight() const { return _layout.contentHeight(); }

    // Cells overlapping [top, bottom), ascending; the tail is index `count`.
    Q_INVOKABLE QList<int> cellsIn(double top, double bottom) const;
    Q_INVOKABLE double cellX(int index) const;
    Q_INVOKABLE double cellY(int index) const;
    Q_INVOKABLE double cellHeight(int index) const;
    // One role of one row, by role name ("item", "copiedAt"); undefined when absent.
    Q_INVOKABLE QVariant data(int row, const QString& role) const;
    // A delegate reports its height; the row and the cells after it move if it changed.
    Q_INVOKABLE void measure(int row, double height);

signals:
    void modelChanged();
    void geometryChanged();
    // Positions from some cell on have changed; the rows themselves are the same.
    void layoutChanged();
    // The rows were replaced: every delegate made so far is stale.
    void rowsReset();

private:
    void _rebuild();
    void _onRowsInserted(const QModelIndex& parent, int first, int last);
    double _estimate() const;
    void _setTail();
    void _placeAll();

    QPointer<QAbstractItemModel> _model;
    QList<QMetaObject::Connection> _connections;
    MasonryLayout _layout;
    QList<bool> _measured;
    int _rows = 0;
    double _width = 0;
    bool _hasTail = false;
    double _tailHeight = 80;
    double _estimatedHeight = 0;
};
