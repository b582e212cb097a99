#pragma once

class QTreeWidget;

// ListView_BeyannameListesiColumnClick: reorders the rows ascending by the clicked column's text
// (column 0 is "Sıra No"), compared as a Turkish reader compares with letter case ignored; rows
// that compare equal keep their order, so sorting again by the same column changes nothing. No row
// is selected afterwards.
void SortByColumn(QTreeWidget* list, int column);
