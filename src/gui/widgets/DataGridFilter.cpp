// DataGrid: filtering and sorting (the proxy, the filter row, the headings).
#include "gui/widgets/DataGrid.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>
#include <span>

#include "gui/widgets/DataGridParts.h"

namespace kestar {

// ---------------------------------------------------------------- ranks

namespace {

// The distinct values of a column, kept compactly: the texts in one buffer
// of UTF-16 units (a million distinct words would otherwise cost a QString
// each), the numbers as doubles.
class DistinctValues {
 public:
  enum Kind : char { kEmpty, kNumber, kText };

  // Room for `rows` values: the vectors never grow by copying (untouched room costs no memory).
  explicit DistinctValues(size_t rows) {
    kinds_.reserve(rows);
    first_.reserve(rows);
    payload_.reserve(rows);
    hashes_.reserve(rows);
    units_.reserve(rows * 16);
  }

  // The id of the value, new or seen before.
  int Add(const QVariant& value, int row) {
    if (!value.isValid() || value.isNull()) {
      if (empty_ < 0) empty_ = New(kEmpty, 0, row);
      return empty_;
    }
    if (IsNumber(value)) {
      const double number = value.toDouble();
      auto it = numbers_.find(number);
      if (it == numbers_.end()) it = numbers_.insert(number, New(kNumber, number, row));
      return it.value();
    }
    // Texts, and any other value as the text ValueLess compares it by.
    const QString text =
        value.typeId() == QMetaType::QString ? *static_cast<const QString*>(value.constData()) : value.toString();
    const auto hash = static_cast<uint32_t>(qHash(text));
    if ((size() + 1) * 2 > slots_.size()) Grow();
    for (size_t slot = hash & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
      const int id = slots_[slot];
      if (id < 0) {
        const int added = New(kText, 0, row);
        payload_.back() = static_cast<uint64_t>(units_.size()) << 24 | static_cast<uint64_t>(text.size());
        units_.insert(units_.end(), text.utf16(), text.utf16() + text.size());
        hashes_.back() = hash;
        slots_[slot] = added;
        return added;
      }
      if (hashes_[static_cast<size_t>(id)] == hash && Text(id) == QStringView(text)) return id;
    }
  }

  size_t size() const { return kinds_.size(); }
  int empty() const { return empty_; }
  int firstRow(int id) const { return first_[static_cast<size_t>(id)]; }

  // The ids in the order ValueLess gives their values.
  RowVector<int> Ordered() const {
    RowVector<int> ids(size());
    std::iota(ids.begin(), ids.end(), 0);
    const bool texts = std::any_of(kinds_.begin(), kinds_.end(), [](char kind) { return kind == kText; });
    const bool numbers = !numbers_.isEmpty();
    if (!texts || !numbers) {
      // Empty first, then numbers by value or texts by their units.
      const auto firstValue =
          std::stable_partition(ids.begin(), ids.end(), [this](int id) { return Kind(id) == kEmpty; });
      if (texts) {
        SortTexts(std::span<int>(&*firstValue, static_cast<size_t>(ids.end() - firstValue)), 0);
      } else {
        std::stable_sort(firstValue, ids.end(), [this](int a, int b) { return Number(a) < Number(b); });
      }
      return ids;
    }
    std::stable_sort(ids.begin(), ids.end(), [this](int a, int b) { return ValueLess(Value(a), Value(b)); });
    return ids;
  }

 private:
  int New(Kind kind, double number, int row) {
    kinds_.push_back(kind);
    first_.push_back(row);
    payload_.push_back(std::bit_cast<uint64_t>(number));
    hashes_.push_back(0);
    return static_cast<int>(kinds_.size()) - 1;
  }
  void Grow() {
    slots_.assign(std::max<size_t>(64, slots_.size() * 2), -1);
    for (size_t id = 0; id < size(); ++id) {
      if (kinds_[id] != kText) continue;
      size_t slot = hashes_[id] & (slots_.size() - 1);
      while (slots_[slot] >= 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = static_cast<int>(id);
    }
  }
  enum Kind Kind(int id) const { return static_cast<enum Kind>(kinds_[static_cast<size_t>(id)]); }
  double Number(int id) const { return std::bit_cast<double>(payload_[static_cast<size_t>(id)]); }
  QStringView Text(int id) const {
    const uint64_t payload = payload_[static_cast<size_t>(id)];
    return QStringView(units_.data() + (payload >> 24), static_cast<qsizetype>(payload & 0xFFFFFF));
  }
  QVariant Value(int id) const {
    switch (Kind(id)) {
      case kEmpty:
        return {};
      case kNumber:
        return Number(id);
      default:
        return Text(id).toString();
    }
  }
  // The unit of a text at `depth`, one more than its code; 0 past its end.
  int UnitAt(int id, size_t depth) const {
    const QStringView text = Text(id);
    return depth < static_cast<size_t>(text.size()) ? text[static_cast<qsizetype>(depth)].unicode() + 1 : 0;
  }
  // Orders distinct texts as QString's operator< does (by UTF-16 units, a
  // prefix first): a three-way radix quicksort, which reads the common
  // beginnings of the texts once instead of at every comparison. Every text
  // in `ids` begins with the same `depth` units.
  void SortTexts(std::span<int> ids, size_t depth) const {
    while (ids.size() > 1) {
      if (ids.size() < 16) {
        std::sort(ids.begin(), ids.end(), [&](int a, int b) {
          return Text(a).sliced(static_cast<qsizetype>(depth)) < Text(b).sliced(static_cast<qsizetype>(depth));
        });
        return;
      }
      const int a = UnitAt(ids.front(), depth);
      const int b = UnitAt(ids[ids.size() / 2], depth);
      const int c = UnitAt(ids.back(), depth);
      const int pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
      size_t less = 0, at = 0, greater = ids.size();
      while (at < greater) {
        const int unit = UnitAt(ids[at], depth);
        if (unit < pivot) {
          std::swap(ids[less++], ids[at++]);
        } else if (unit > pivot) {
          std::swap(ids[at], ids[--greater]);
        } else {
          ++at;
        }
      }
      SortTexts(ids.first(less), depth);
      SortTexts(ids.subspan(greater), depth);
      if (pivot == 0) return;  // texts that end here are equal: one at most
      ids = ids.subspan(less, greater - less);
      ++depth;
    }
  }

  RowVector<char> kinds_;
  RowVector<int> first_;
  // A number's bits, or a text's start in units_ (high 40 bits) and length
  // (low 24: a cell of more than 16 M units is compared by its beginning).
  RowVector<uint64_t> payload_;
  RowVector<uint32_t> hashes_;
  RowVector<char16_t> units_;
  RowVector<int> slots_;  // open addressing over the texts' ids; -1 free
  QHash<double, int> numbers_;
  int empty_ = -1;
};

// A byte column's rows as ids of its distinct byte texts (written to
// `idOf`); the texts and the first row of each by id.
struct ByteTexts {
  RowVector<std::string_view> text;
  RowVector<int> first;
};
ByteTexts DistinctBytes(const GridByteColumns& bytes, int column, RowVector<int>& idOf) {
  ByteTexts distinct;
  if (const uint32_t ids = bytes.TextIdCount(column); ids > 0) {
    // The model's ids, renumbered in the order their texts first occur.
    RowVector<int> ours(ids, -1);
    distinct.text.reserve(std::min<size_t>(ids, idOf.size()));
    distinct.first.reserve(std::min<size_t>(ids, idOf.size()));
    for (size_t row = 0; row < idOf.size(); ++row) {
      const uint32_t id = bytes.TextIdAt(static_cast<int>(row), column);
      int& our = ours[id];
      if (our < 0) {
        our = static_cast<int>(distinct.text.size());
        distinct.text.push_back(bytes.TextOfId(id, column));
        distinct.first.push_back(static_cast<int>(row));
      }
      idOf[row] = our;
    }
    return distinct;
  }
  // Open addressing; a slot holds a text's hash (high half) and its id + 1
  // (low half), so that a probe reads the text only when the hashes agree.
  RowVector<uint64_t> table;
  distinct.text.reserve(idOf.size());
  distinct.first.reserve(idOf.size());
  const auto hashOf = [](std::string_view text) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(text) >> 16) | 1u;  // never 0
  };
  const auto place = [&](uint64_t entry) {
    size_t slot = (entry >> 32) & (table.size() - 1);
    while (table[slot] != 0) slot = (slot + 1) & (table.size() - 1);
    table[slot] = entry;
  };
  for (size_t row = 0; row < idOf.size(); ++row) {
    const std::string_view text = bytes.BytesAt(static_cast<int>(row), column);
    const uint32_t hash = hashOf(text);
    if ((distinct.text.size() + 1) * 2 > table.size()) {
      RowVector<uint64_t> old(std::max<size_t>(64, table.size() * 2), 0);
      old.swap(table);
      for (uint64_t entry : old) {
        if (entry != 0) place(entry);
      }
    }
    size_t slot = hash & (table.size() - 1);
    int id = -1;
    for (; table[slot] != 0; slot = (slot + 1) & (table.size() - 1)) {
      const uint64_t entry = table[slot];
      const auto candidate = static_cast<size_t>(static_cast<uint32_t>(entry) - 1);
      if ((entry >> 32) == hash && distinct.text[candidate] == text) {
        id = static_cast<int>(candidate);
        break;
      }
    }
    if (id < 0) {
      id = static_cast<int>(distinct.text.size());
      table[slot] = static_cast<uint64_t>(hash) << 32 | static_cast<uint64_t>(id + 1);
      distinct.text.push_back(text);
      distinct.first.push_back(static_cast<int>(row));
    }
    idOf[row] = id;
  }
  return distinct;
}

// Each row's value of a column as its rank among the column's distinct
// values, ordered as ValueLess orders them.
GridFilterProxy::Ranks ValueRanks(const QAbstractItemModel& rows, int column) {
  const int count = rows.rowCount();
  GridFilterProxy::Ranks ranks;
  ranks.of.resize(static_cast<size_t>(count));
  RowVector<int> rank;
  {
    const auto* bytes = dynamic_cast<const GridByteColumns*>(&rows);
    std::optional<DistinctValues> distinctValues;
    if (bytes && bytes->IsByteColumn(column)) {
      // Each distinct byte text decoded once; texts that decode alike are one value.
      const ByteTexts texts = DistinctBytes(*bytes, column, ranks.of);
      DistinctValues& values = distinctValues.emplace(texts.text.size());
      RowVector<int> valueOf(texts.text.size());
      for (size_t id = 0; id < texts.text.size(); ++id) {
        const std::string_view text = texts.text[id];
        valueOf[id] = values.Add(text.empty() ? QVariant() : QVariant(bytes->DecodeText(text)), texts.first[id]);
      }
      for (int& id : ranks.of) id = valueOf[static_cast<size_t>(id)];
    } else {
      DistinctValues& values = distinctValues.emplace(static_cast<size_t>(count));
      for (int row = 0; row < count; ++row) {
        ranks.of[static_cast<size_t>(row)] = values.Add(rows.index(row, column).data(Qt::EditRole), row);
      }
    }
    const DistinctValues& values = *distinctValues;
    const RowVector<int> ordered = values.Ordered();
    rank.resize(ordered.size());
    ranks.first.resize(ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i) {
      rank[static_cast<size_t>(ordered[i])] = static_cast<int>(i);
      ranks.first[i] = values.firstRow(ordered[i]);
    }
    if (values.empty() >= 0) ranks.empty = rank[static_cast<size_t>(values.empty())];
  }
  for (int& id : ranks.of) id = rank[static_cast<size_t>(id)];
  return ranks;
}

}  // namespace

// ---------------------------------------------------------------- proxy

void GridFilterProxy::setSourceModel(QAbstractItemModel* model) {
  beginResetModel();
  for (const auto& connection : connections_) disconnect(connection);
  connections_.clear();
  QAbstractProxyModel::setSourceModel(model);
  if (model) Connect(model);
  Forget(true);
  endResetModel();
}

void GridFilterProxy::Connect(QAbstractItemModel* model) {
  using Model = QAbstractItemModel;
  const auto beginReset = [this] { beginResetModel(); };
  const auto endReset = [this] {
    Forget(true);
    endResetModel();
  };
  connections_ << connect(model, &Model::modelAboutToBeReset, this, beginReset)
               << connect(model, &Model::modelReset, this, endReset)
               << connect(model, &Model::layoutAboutToBeChanged, this, beginReset)
               << connect(model, &Model::layoutChanged, this, endReset)
               << connect(model, &Model::columnsAboutToBeInserted, this, beginReset)
               << connect(model, &Model::columnsInserted, this, endReset)
               << connect(model, &Model::columnsAboutToBeRemoved, this, beginReset)
               << connect(model, &Model::columnsRemoved, this, endReset)
               << connect(model, &Model::columnsAboutToBeMoved, this, beginReset)
               << connect(model, &Model::columnsMoved, this, endReset);
  // Rows: passed on as they are while the proxy is the source row for row.
  connections_ << connect(model, &Model::rowsAboutToBeInserted, this,
                          [this](const QModelIndex& parent, int first, int last) {
                            if (parent.isValid()) return;
                            forwarding_ = Identity();
                            if (forwarding_) {
                              beginInsertRows({}, first, last);
                            } else {
                              beginResetModel();
                            }
                          })
               << connect(model, &Model::rowsInserted, this,
                          [this, endReset](const QModelIndex& parent) {
                            if (parent.isValid()) return;
                            if (!forwarding_) return endReset();
                            forwarding_ = false;
                            ranks_.clear();
                            endInsertRows();
                          })
               << connect(model, &Model::rowsAboutToBeRemoved, this,
                          [this](const QModelIndex& parent, int first, int last) {
                            if (parent.isValid()) return;
                            forwarding_ = Identity();
                            if (forwarding_) {
                              beginRemoveRows({}, first, last);
                            } else {
                              beginResetModel();
                            }
                          })
               << connect(model, &Model::rowsRemoved, this,
                          [this, endReset](const QModelIndex& parent) {
                            if (parent.isValid()) return;
                            if (!forwarding_) return endReset();
                            forwarding_ = false;
                            ranks_.clear();
                            endRemoveRows();
                          })
               << connect(model, &Model::rowsAboutToBeMoved, this,
                          [this](const QModelIndex& from, int first, int last, const QModelIndex& to, int row) {
                            if (from.isValid() || to.isValid()) return;
                            forwarding_ = Identity() && beginMoveRows({}, first, last, {}, row);
                            if (!forwarding_) beginResetModel();
                          })
               << connect(model, &Model::rowsMoved, this,
                          [this, endReset](const QModelIndex& from, int, int, const QModelIndex& to) {
                            if (from.isValid() || to.isValid()) return;
                            if (!forwarding_) return endReset();
                            forwarding_ = false;
                            ranks_.clear();
                            endMoveRows();
                          })
               << connect(model, &Model::dataChanged, this,
                          [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                            if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid()) return;
                            const int left = topLeft.column();
                            const int right = bottomRight.column();
                            DropColumns(left, right);
                            if (Identity()) {
                              emit dataChanged(index(topLeft.row(), left), index(bottomRight.row(), right), roles);
                              return;
                            }
                            bool reorders = sortColumn_ >= left && sortColumn_ <= right;
                            for (const auto& [column, filter] : filters_) {
                              reorders |= !filter.text.isEmpty() && column >= left && column <= right;
                            }
                            if (reorders) {
                              Reset();
                            } else if (rowCount() > 0) {
                              emit dataChanged(index(0, left), index(rowCount() - 1, right), roles);
                            }
                          })
               << connect(model, &Model::headerDataChanged, this, &GridFilterProxy::headerDataChanged);
}

void GridFilterProxy::DropColumns(int first, int last) {
  for (auto it = ranks_.begin(); it != ranks_.end();) {
    it = it->first >= first && it->first <= last ? ranks_.erase(it) : std::next(it);
  }
}

// Frees what was worked out, not only empties it: a large grid's vectors go
// back while its window is closed.
void GridFilterProxy::Forget(bool values) const {
  if (values) ranks_.clear();
  computed_ = false;
  shown_ = {};
  inverse_ = {};
  inOrder_ = true;
}

void GridFilterProxy::Reset() {
  beginResetModel();
  Forget(false);
  endResetModel();
}

// The ranks stay: each change of the source has dropped those it touched.
void GridFilterProxy::invalidate() { Reset(); }

bool GridFilterProxy::filtering() const {
  return std::any_of(filters_.begin(), filters_.end(), [](const auto& entry) { return !entry.second.text.isEmpty(); });
}

void GridFilterProxy::SetFilterKind(int column, DataGrid::FilterKind kind) {
  Filter& filter = filters_[column];
  if (filter.kind == kind) return;
  filter.kind = kind;
  if (!filter.text.isEmpty()) Reset();
}

void GridFilterProxy::SetFilterText(int column, const QString& text) {
  Filter& filter = filters_[column];
  if (filter.text == text) return;
  filter.text = text;
  filter.number = QLocale::system().toDouble(text.trimmed(), &filter.isNumber);
  if (!filter.isNumber) filter.number = QLocale::c().toDouble(text.trimmed(), &filter.isNumber);
  Reset();
}

void GridFilterProxy::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column;
  sortOrder_ = order;
  Reset();
}

bool GridFilterProxy::Passes(const Filter& filter, int sourceRow, int column) const {
  const QModelIndex index = sourceModel()->index(sourceRow, column);
  if (filter.kind == DataGrid::FilterKind::TextContains) {
    return index.data(Qt::DisplayRole).toString().contains(filter.text, Qt::CaseInsensitive);
  }
  const QVariant value = index.data(Qt::EditRole);
  if (filter.isNumber && IsNumber(value)) return value.toDouble() == filter.number;
  return index.data(Qt::DisplayRole).toString() == filter.text;
}

const GridFilterProxy::Ranks& GridFilterProxy::RanksOf(int column) const {
  auto found = ranks_.find(column);
  if (found == ranks_.end()) found = ranks_.emplace(column, ValueRanks(*sourceModel(), column)).first;
  return found->second;
}

void GridFilterProxy::KeepRanksOf(const QList<int>& columns) {
  for (auto it = ranks_.begin(); it != ranks_.end();) {
    const int column = it->first;
    const auto filter = filters_.find(column);
    const bool kept = columns.contains(column) || column == sortColumn_ ||
                      (filter != filters_.end() && !filter->second.text.isEmpty());
    it = kept ? std::next(it) : ranks_.erase(it);
  }
}

QVariant GridFilterProxy::RankValue(int column, int rank) const {
  const Ranks& ranks = RanksOf(column);
  return sourceModel()->index(ranks.first[static_cast<size_t>(rank)], column).data(Qt::EditRole);
}

// A stable counting sort of the row numbers by the sort column's ranks; a
// filter is tried once per distinct value of its column.
void GridFilterProxy::Compute() const {
  if (computed_) return;
  Forget(false);
  computed_ = true;
  if (!sourceModel() || Identity()) return;
  const auto rows = static_cast<size_t>(sourceModel()->rowCount());
  RowVector<int> order;
  if (sortColumn_ >= 0 && sortColumn_ < sourceModel()->columnCount()) {
    const Ranks& ranks = RanksOf(sortColumn_);
    const size_t distinct = ranks.first.size();
    RowVector<size_t> start(distinct + 1, 0);
    const auto slot = [&](int rank) {
      return sortOrder_ == Qt::AscendingOrder ? static_cast<size_t>(rank) : distinct - 1 - static_cast<size_t>(rank);
    };
    for (int rank : ranks.of) ++start[slot(rank) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    order.resize(rows);
    for (size_t row = 0; row < rows; ++row) order[start[slot(ranks.of[row])]++] = static_cast<int>(row);
  } else {
    order.resize(rows);
    std::iota(order.begin(), order.end(), 0);
  }
  for (const auto& [column, filter] : filters_) {
    if (filter.text.isEmpty() || column >= sourceModel()->columnCount()) continue;
    const Ranks& ranks = RanksOf(column);
    RowVector<char> passes(ranks.first.size());
    for (size_t rank = 0; rank < passes.size(); ++rank) passes[rank] = Passes(filter, ranks.first[rank], column);
    std::erase_if(order, [&](int row) { return !passes[static_cast<size_t>(ranks.of[static_cast<size_t>(row)])]; });
  }
  // Rows already in order (sorted by a column they follow) need no row numbers.
  bool inOrder = order.size() == rows;
  for (size_t row = 0; inOrder && row < rows; ++row) inOrder = order[row] == static_cast<int>(row);
  inOrder_ = inOrder;
  if (!inOrder) {
    order.shrink_to_fit();
    shown_ = std::move(order);
  }
}

int GridFilterProxy::SourceRow(int row) const {
  if (Identity()) return row;
  Compute();
  if (inOrder_) return row >= 0 && row < sourceModel()->rowCount() ? row : -1;
  return row >= 0 && static_cast<size_t>(row) < shown_.size() ? shown_[static_cast<size_t>(row)] : -1;
}

const RowVector<int>* GridFilterProxy::shownRows() const {
  if (Identity()) return nullptr;
  Compute();
  return inOrder_ ? nullptr : &shown_;
}

QModelIndex GridFilterProxy::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || !sourceModel()) return {};
  const int row = SourceRow(proxyIndex.row());
  return row < 0 ? QModelIndex() : sourceModel()->index(row, proxyIndex.column());
}

QModelIndex GridFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid() || sourceIndex.parent().isValid()) return {};
  if (Identity()) return index(sourceIndex.row(), sourceIndex.column());
  Compute();
  if (inOrder_) return index(sourceIndex.row(), sourceIndex.column());
  if (inverse_.empty() && !shown_.empty()) {
    inverse_.assign(static_cast<size_t>(sourceModel()->rowCount()), -1);
    for (size_t row = 0; row < shown_.size(); ++row) {
      if (static_cast<size_t>(shown_[row]) < inverse_.size())
        inverse_[static_cast<size_t>(shown_[row])] = static_cast<int>(row);
    }
  }
  const auto row = static_cast<size_t>(sourceIndex.row());
  return row < inverse_.size() && inverse_[row] >= 0 ? index(inverse_[row], sourceIndex.column()) : QModelIndex();
}

QModelIndex GridFilterProxy::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return createIndex(row, column);
}

QModelIndex GridFilterProxy::parent(const QModelIndex&) const { return {}; }

QModelIndex GridFilterProxy::sibling(int row, int column, const QModelIndex&) const { return index(row, column); }

int GridFilterProxy::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !sourceModel()) return 0;
  if (Identity()) return sourceModel()->rowCount();
  Compute();
  return inOrder_ ? sourceModel()->rowCount() : static_cast<int>(shown_.size());
}

int GridFilterProxy::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool GridFilterProxy::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && rowCount() > 0; }

QVariant GridFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  if (!sourceModel()) return {};
  if (orientation == Qt::Horizontal) return sourceModel()->headerData(section, orientation, role);
  const int row = SourceRow(section);
  return row < 0 ? QVariant() : sourceModel()->headerData(row, orientation, role);
}

// ---------------------------------------------------------------- filter row and sorting

void FilterEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);  // returnPressed and editingFinished as usual
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

void DataGrid::SetFilterRowVisible(bool visible) { filterRow_->setVisible(visible); }

void DataGrid::SetFilterKind(int column, FilterKind kind) {
  proxy_->SetFilterKind(column, kind);
  if (QLineEdit* edit = filterEdit(column)) {
    edit->setPlaceholderText(kind == FilterKind::ValueEquals ? "equals" : "contains");
  }
}

void DataGrid::SetFilterText(int column, const QString& text) {
  if (QLineEdit* edit = filterEdit(column)) {
    edit->setText(text);  // the edit passes it on
  } else {
    proxy_->SetFilterText(column, text);
  }
}

QLineEdit* DataGrid::filterEdit(int column) const { return qobject_cast<QLineEdit*>(filterRow_->cell(column)); }

void DataGrid::SetSortingEnabled(bool enabled) {
  sortable_ = enabled;
  table_->horizontalHeader()->setSortIndicatorShown(enabled);
}

void DataGrid::SortBy(int column, Qt::SortOrder order) {
  table_->horizontalHeader()->setSortIndicator(column, order);
  proxy_->sort(column, order);
}

}  // namespace kestar
