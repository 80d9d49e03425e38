#include "widgets/masonry_layout.h"

#include <algorithm>

void MasonryLayout::setColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == _columns) return;
    _columns = columns;
    _placeFrom(0);
}

void MasonryLayout::setSpacing(double spacing)
{
    if (spacing == _spacing) return;
    _spacing = spacing;
    _placeFrom(0);
}

void MasonryLayout::append(const QList<double>& heights)
{
    const int first = count();
    for (double h : heights)
        _cells.append(Cell{0, std::max(0.0, h), 0});
    _placeFrom(first);
}

void MasonryLayout::append(double height, int n)
{
    const int first = count();
    for (int i = 0; i < n; ++i)
        _cells.append(Cell{0, std::max(0.0, height), 0});
    _placeFrom(first);
}

void MasonryLayout::setHeight(int index, double height)
{
    if (index < 0 || index >= count()) return;
    height = std::max(0.0, height);
    if (_cells[index].height == height) return;
    _cells[index].height = height;
    _placeFrom(index);
}

void MasonryLayout::truncate(int index)
{
    if (index < 0 || index >= count()) return;
    _cells.resize(index);
}

void MasonryLayout::clear()
{
    _cells.clear();
}

double MasonryLayout::contentHeight() const
{
    double bottom = 0;
    // Only the last cell of each column can be the lowest; walk back until every
    // column has been seen.
    QList<bool> seen(_columns, false);
    int left = _columns;
    for (int i = count() - 1; i >= 0 && left > 0; --i) {
        const Cell& c = _cells.at(i);
        if (seen[c.column]) continue;
        seen[c.column] = true;
        --left;
        bottom = std::max(bottom, c.y + c.height);
    }
    return bottom;
}

QList<int> MasonryLayout::cellsIn(double top, double bottom) const
{
    QList<int> found;
    if (_cells.isEmpty() || bottom <= top) return found;
    // Tops are non-decreasing: the first cell that starts at or below `top`...
    const auto startsBelow = std::lower_bound(_cells.cbegin(), _cells.cend(), top,
                                              [](const Cell& c, double y) { return c.y < y; });
    const int first = int(startsBelow - _cells.cbegin());
    // ...and before it, only the last cell begun in each column can reach down into the view.
    QList<bool> seen(_columns, false);
    int left = _columns;
    QList<int> above;
    for (int i = first - 1; i >= 0 && left > 0; --i) {
        const Cell& c = _cells.at(i);
        if (seen[c.column]) continue;
        seen[c.column] = true;
        --left;
        if (c.y + c.height > top) above.prepend(i);
    }
    found = above;
    for (int i = first; i < count() && _cells.at(i).y < bottom; ++i)
        found.append(i);
    return found;
}

void MasonryLayout::_placeFrom(int index)
{
    if (index >= count()) return;
    // Rebuild the column bottoms as they stood just before `index`: the lowest end of
    // the cells placed so far in each column (the last one there, since each column
    // only grows downwards).
    QList<double> bottoms(_columns, 0.0);
    QList<bool> used(_columns, false);
    int left = _columns;
    for (int i = index - 1; i >= 0 && left > 0; --i) {
        const Cell& c = _cells.at(i);
        if (used[c.column]) continue;
        used[c.column] = true;
        --left;
        bottoms[c.column] = c.y + c.height + _spacing;
    }
    for (int i = index; i < count(); ++i)
        _place(i, bottoms);
}

void MasonryLayout::_place(int index, QList<double>& bottoms)
{
    int column = 0;
    for (int c = 1; c < _columns; ++c) {
        if (bottoms[c] < bottoms[column]) column = c;
    }
    Cell& cell = _cells[index];
    cell.column = column;
    cell.y = bottoms[column];
    bottoms[column] = cell.y + cell.height + _spacing;
}
