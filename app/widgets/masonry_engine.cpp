/*
 * Keeps a column layout in step with a list model, one cell per row in row order, plus an optional
 * tail cell at index _rows. A cell starts at an estimated height, and measure replaces that once
 * the real one is known. Appended rows extend the layout, while other model changes rebuild it and
 * forget the measurements. Signals go out after the layout is updated, so listeners can read the
 * new cells at once.
 */
#include "widgets/masonry_engine.h"

#include <algorithm>

MasonryEngine::MasonryEngine(QObject* parent) : QObject(parent) {}

void MasonryEngine::setModel(QAbstractItemModel* model)
{
    if (_model == model) return;
    // The handles are kept because a connection to a lambda cannot be undone by naming its slot.
    // Without this the previous model would go on triggering rebuilds.
    for (const auto& c : std::as_const(_connections))
        disconnect(c);
    _connections.clear();
    _model = model;
    if (_model) {
        _connections << connect(_model, &QAbstractItemModel::rowsInserted, this,
                                &MasonryEngine::_onRowsInserted);
        // Anything but an append (the log only appends) is rare and small: start over.
        const auto rebuild = [this] { _rebuild(); };
        _connections << connect(_model, &QAbstractItemModel::rowsRemoved, this, rebuild);
        _connections << connect(_model, &QAbstractItemModel::rowsMoved, this, rebuild);
        _connections << connect(_model, &QAbstractItemModel::modelReset, this, rebuild);
        _connections << connect(_model, &QAbstractItemModel::layoutChanged, this, rebuild);
        _connections << connect(_model, &QAbstractItemModel::dataChanged, this, rebuild);
        _connections << connect(_model, &QObject::destroyed, this, rebuild);
    }
    emit modelChanged();
    _rebuild();
}

void MasonryEngine::setColumns(int columns)
{
    // cellWidth divides by the column count, so anything below 1 is refused.
    if (columns == _layout.columns() || columns < 1) return;
    _layout.setColumns(columns);
    emit geometryChanged();
    _rebuild();
}

void MasonryEngine::setSpacing(double spacing)
{
    if (spacing == _layout.spacing()) return;
    _layout.setSpacing(spacing);
    emit geometryChanged();
    emit layoutChanged();
}

void MasonryEngine::setWidth(double width)
{
    if (width == _width) return;
    _width = width;
    emit geometryChanged();
    // Heights measured at another width no longer hold; the live delegates report
    // their new ones.
    _measured.fill(false);
    _placeAll();
    emit layoutChanged();
}

void MasonryEngine::setHasTail(bool hasTail)
{
    if (hasTail == _hasTail) return;
    _hasTail = hasTail;
    emit geometryChanged();
    _setTail();
    emit layoutChanged();
}

void MasonryEngine::setTailHeight(double height)
{
    if (height == _tailHeight) return;
    _tailHeight = height;
    emit geometryChanged();
    // The tail sits right after the last row, at index _rows. Without a tail the height is only
    // remembered, for when one is added.
    if (_hasTail) _layout.setHeight(_rows, _tailHeight);
    emit layoutChanged();
}

void MasonryEngine::setEstimatedHeight(double height)
{
    if (height == _estimatedHeight) return;
    _estimatedHeight = height;
    emit geometryChanged();
    _placeAll();
    emit layoutChanged();
}

double MasonryEngine::cellWidth() const
{
    const int n = _layout.columns();
    // The gaps lie only between columns: a width of 320 with spacing 10 and 3 columns gives (320 -
    // 20) / 3 = 100, which puts column 2 at x = 220.
    return std::max(0.0, (_width - _layout.spacing() * (n - 1)) / n);
}

QList<int> MasonryEngine::cellsIn(double top, double bottom) const
{
    return _layout.cellsIn(top, bottom);
}

double MasonryEngine::cellX(int index) const
{
    if (index < 0 || index >= _layout.count()) return 0;
    return _layout.cell(index).column * (cellWidth() + _layout.spacing());
}

double MasonryEngine::cellY(int index) const
{
    return index >= 0 && index < _layout.count() ? _layout.cell(index).y : 0;
}

double MasonryEngine::cellHeight(int index) const
{
    return index >= 0 && index < _layout.count() ? _layout.cell(index).height : 0;
}

QVariant MasonryEngine::data(int row, const QString& role) const
{
    if (!_model || row < 0 || row >= _model->rowCount()) return {};
    const QByteArray name = role.toUtf8();
    const auto roles = _model->roleNames();
    // Role names are searched on each call; an unknown name gives an invalid QVariant.
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == name) return _model->data(_model->index(row, 0), it.key());
    }
    return {};
}

void MasonryEngine::measure(int row, double height)
{
    if (row < 0 || row >= _rows) return;
    // Marked even when the height equals the estimate, so a later change of the estimate leaves
    // this row alone.
    _measured[row] = true;
    const double before = _layout.cell(row).height;
    _layout.setHeight(row, height);
    // A delegate reporting the same height again stays silent, so listeners do not lay out for
    // nothing.
    if (before != _layout.cell(row).height) emit layoutChanged();
}

void MasonryEngine::_rebuild()
{
    _layout.clear();
    _rows = _model ? _model->rowCount() : 0;
    _measured = QList<bool>(_rows, false);
    _layout.append(_estimate(), _rows);
    if (_hasTail) _layout.append(_tailHeight);
    emit rowsReset();
    emit layoutChanged();
}

void MasonryEngine::_onRowsInserted(const QModelIndex& parent, int first, int last)
{
    // Only top-level rows have cells.
    if (parent.isValid()) return;
    if (first != _rows) {
        _rebuild();
        return;
    }
    // An append: the cells already placed keep their places.
    const int added = last - first + 1;
    // Drops the tail so the new rows take its place. With 5 rows and a tail at index 5, adding two
    // puts them at 5 and 6 and the tail back at 7.
    _layout.truncate(_rows);
    _rows += added;
    _measured.append(QList<bool>(added, false));
    _layout.append(_estimate(), added);
    if (_hasTail) _layout.append(_tailHeight);
    emit layoutChanged();
}

double MasonryEngine::_estimate() const
{
    // Without a positive estimate a cell is assumed square.
    return _estimatedHeight > 0 ? _estimatedHeight : cellWidth();
}

void MasonryEngine::_placeAll()
{
    // One pass over all rows; setting heights one by one would place the rest anew each time.
    QList<double> heights;
    heights.reserve(_rows + 1);
    const double estimate = _estimate();
    // Measured heights must be read before the layout is cleared below.
    for (int i = 0; i < _rows; ++i)
        heights.append(_measured.at(i) ? _layout.cell(i).height : estimate);
    if (_hasTail) heights.append(_tailHeight);
    _layout.clear();
    _layout.append(heights);
}

void MasonryEngine::_setTail()
{
    _layout.truncate(_rows);
    if (_hasTail) _layout.append(_tailHeight);
}
