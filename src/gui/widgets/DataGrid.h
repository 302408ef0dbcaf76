// DataGrid: the data grid of every window that lists rows.
//
// A grid over any item model.
//
// Layers, top to bottom: a group panel (drag a column heading onto it to
// group the rows by that column, drag the group back onto the grid to
// ungroup), a filter row (one filter per column: text contains, or value
// equals), the rows (whole-row selection, sorting by a column) and a footer
// row of summaries (sum, average or count of the rows that pass the
// filters, each with its display pattern).
//
// In-place editing is off until SetEditable: then the cells the model flags
// editable are edited where they are (a check box for a cell with a check
// state, a spin box with its range in a spin column, a text edit otherwise),
// and rows can be inserted and deleted. An inserted row stays pending until
// it is posted (Post, or moving to another row); Cancel drops it, and drops
// the cell being edited.
//
// The model gives each cell its displayed text (Qt::DisplayRole) and its
// value (Qt::EditRole: a number, a text, or invalid for an empty field). A
// model may also give the cell's exact bytes in kRawTextRole; the text export
// then writes those bytes unchanged.
//
// Both exports write the rows as the grid shows them: filters, sorting and
// grouping applied. Failures throw FileError naming the file.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NumberFormat.h"

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QHeaderView;
class QStackedWidget;
class QTableView;
class QTreeView;

namespace kestar {

class ColumnStrip;
class GridEditDelegate;
class GridFilterProxy;
class GroupPanel;
class GroupTreeModel;

inline constexpr int kRawTextRole = Qt::UserRole + 1;

// What a model may also be, so that a grid reads a text column of a million
// rows as bytes, decoding each distinct text once, instead of asking for a
// QString per row. A column's bytes, decoded by DecodeText, are the texts
// its Qt::EditRole gives; empty bytes are an empty cell.
class GridByteColumns {
 public:
  virtual ~GridByteColumns() = default;
  virtual bool IsByteColumn(int column) const = 0;
  virtual std::string_view BytesAt(int row, int column) const = 0;
  virtual QString DecodeText(std::string_view bytes) const = 0;
  // A byte column may also number its distinct texts (equal bytes, equal id):
  // TextIdCount is more than every TextIdAt of the column, TextOfId gives an
  // id's bytes. A count of 0 (the default) means the column has no ids.
  virtual uint32_t TextIdCount(int /*column*/) const { return 0; }
  virtual uint32_t TextIdAt(int /*row*/, int /*column*/) const { return 0; }
  virtual std::string_view TextOfId(uint32_t /*id*/, int /*column*/) const { return {}; }
};

// The user's locale separators for display patterns.
NumberSeparators LocaleNumberSeparators();

class DataGrid : public QWidget {
  Q_OBJECT
 public:
  enum class SummaryKind { Sum, Average, Count };
  enum class FilterKind { TextContains, ValueEquals };
  struct Summary {
    SummaryKind kind = SummaryKind::Sum;
    std::string pattern = ",0";
  };

  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  void SetModel(QAbstractItemModel* model);
  QTableView* tableView() const { return table_; }
  QTreeView* groupTree() const { return tree_; }
  GroupPanel* groupPanel() const { return groupPanel_; }

  void SetSeparators(const NumberSeparators& separators);
  void SetSummary(int column, const Summary& summary);
  void SetFooterVisible(bool visible);
  void SetGroupPanelVisible(bool visible);
  void SetFilterRowVisible(bool visible);

  void SetFilterKind(int column, FilterKind kind);
  // The same as typing into the column's filter edit; empty clears it.
  void SetFilterText(int column, const QString& text);
  QLineEdit* filterEdit(int column) const;

  void SortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);

  void GroupBy(int column);
  void Ungroup(int column);
  const QList<int>& groupColumns() const { return groupColumns_; }

  // While suspended, the grid neither re-sorts, re-filters nor redraws, so
  // that appending many rows stays cheap; Resume brings everything up to date.
  void SuspendViews();
  void ResumeViews();
  bool viewsSuspended() const { return suspended_; }

  // The footer text of a column; empty without a summary.
  QString FooterText(int column) const;

  // Rows as shown: the visible columns in their order, the rows in grid order.
  QStringList DisplayedCaptions() const;
  int DisplayedRowCount() const;
  QStringList DisplayedRow(int row) const;

  void ExportToText(const std::string& path) const;
  void ExportToXlsx(const std::string& path) const;
  // The Excel export writes the column's numbers times `scale` with this
  // Excel number format ("0.00%" with scale 0.01 for a column of percents),
  // its footer too. Without it the cells are plain numbers and the footer
  // takes the format of its display pattern.
  void SetXlsxFormat(int column, const std::string& format, double scale = 1);

  // In-place editing.
  void SetEditable(bool editable);
  void SetSpinColumn(int column, double low, double high, double step, int decimals);
  void SetMaxLength(int column, int length);
  // Clicking a heading sorts unless this is off (rows whose order means something).
  void SetSortingEnabled(bool enabled);
  // Asked before a row is deleted; unset: rows go without asking.
  std::function<bool()> confirmDelete;

  // The current row as the model numbers it; -1 when none.
  int CurrentRow() const;
  void SetCurrentRow(int row);
  void First();
  void Prior();
  void Next();
  void Last();
  // An empty row before the current one (at the end when none), made current.
  void InsertRow();
  // Deletes the current row once confirmed; false when nothing was deleted.
  bool DeleteCurrentRow();
  // Stores the cell being edited and confirms an inserted row.
  void Post();
  // Drops the cell being edited and an inserted row not yet posted.
  void Cancel();
  bool isEditing() const;
  int pendingInsertRow() const { return pendingInsert_; }

 signals:
  void currentRowChanged(int row);

 private:
  QList<int> VisibleColumns() const;
  // Proxy rows in display order: grouped rows come group by group.
  std::vector<int> DisplayedProxyRows() const;
  void Refresh();
  // A refresh after the pending events: many row changes, one rebuild.
  void RequestRefresh();
  void RebuildTree();
  void UpdateFooter();
  void UpdateStack();

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  QAbstractItemModel* model_ = nullptr;
  GridFilterProxy* proxy_;
  GroupPanel* groupPanel_;
  ColumnStrip* filterRow_;
  QStackedWidget* stack_;
  QTableView* table_;
  QTreeView* tree_;
  GroupTreeModel* treeModel_;
  bool groupsStale_ = true;  // the tree's rows are not those the proxy shows now
  ColumnStrip* footer_;
  std::map<int, Summary> summaries_;
  std::map<int, QString> footerTexts_;
  std::map<int, double> footerValues_;  // the summaries that have a value
  struct XlsxFormat {
    std::string format;
    double scale = 1;
  };
  std::map<int, XlsxFormat> xlsxFormats_;
  QList<int> groupColumns_;
  NumberSeparators separators_;
  bool suspended_ = false;
  bool sortable_ = true;
  GridEditDelegate* delegate_;
  int pendingInsert_ = -1;
  bool refreshPending_ = false;
};

}  // namespace kestar
