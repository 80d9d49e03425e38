#pragma once

#include <QList>

// Where the cells of a staggered grid go, from their heights alone. Each next cell
// goes into the column that currently ends highest (the leftmost on a tie), so a
// cell's top never lies above the top of the cell before it; that is what lets
// cellsIn() find the cells of a viewport without walking the whole list.
// Changing one height moves only that cell and the cells after it.
class MasonryLayout {
public:
    struct Cell {
        double y = 0;
        double height = 0;
        int column = 0;
    };

    void setColumns(int columns);
    void setSpacing(double spacing);
    int columns() const { return _columns; }
    double spacing() const { return _spacing; }

    int count() const { return int(_cells.size()); }
    const Cell& cell(int index) const { return _cells.at(index); }

    // Adds cells at the end with the given heights.
    void append(const QList<double>& heights);
    void append(double height, int count = 1);
    // Changes one cell's height and places again every cell from it on.
    void setHeight(int index, double height);
    // Removes the cells from `index` on.
    void truncate(int index);
    void clear();

    // From the top of the first cell to the bottom of the lowest column.
    double contentHeight() const;
    // The indexes of the cells that overlap [top, bottom), in ascending order.
    QList<int> cellsIn(double top, double bottom) const;

private:
    void _placeFrom(int index);
    void _place(int index, QList<double>& bottoms);

    int _columns = 2;
    double _spacing = 0;
    QList<Cell> _cells;
};
