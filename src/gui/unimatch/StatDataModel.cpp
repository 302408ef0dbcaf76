#include "gui/unimatch/StatDataModel.h"

#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"

namespace kestar {

namespace {

enum Column { kSentence, kStatus, kDecoded, kReplacedBy, kDistance, kAbove, kColumnCount };

const std::string* TextOf(const TStatRow& row, int column) {
  switch (column) {
    case kStatus:
      return &row.status;
    case kDecoded:
      return &row.decodedOriginal;
    case kReplacedBy:
      return &row.replacedBy;
    case kAbove:
      return &row.aboveThreshold;
    default:
      return nullptr;
  }
}

}  // namespace

StatDataModel::StatDataModel(const std::vector<TStatRow>& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), shownRows_(static_cast<int>(rows.size())) {}

void StatDataModel::Suspend() {
  beginResetModel();
  shownRows_ = 0;
  endResetModel();
}

void StatDataModel::Resume() {
  beginResetModel();
  shownRows_ = static_cast<int>(rows_.size());
  endResetModel();
}

int StatDataModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int StatDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant StatDataModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownRows_ || index.row() >= static_cast<int>(rows_.size())) return {};
  const TStatRow& row = rows_[static_cast<size_t>(index.row())];
  const int column = index.column();
  if (role == Qt::TextAlignmentRole) {
    const bool number = column == kSentence || column == kDistance;
    return static_cast<int>((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  if (column == kSentence) {
    if (role == Qt::EditRole) return row.sentenceNo;
    if (role == Qt::DisplayRole) return QString::number(row.sentenceNo);
    if (role == kRawTextRole) return QByteArray::number(row.sentenceNo);
    return {};
  }
  if (column == kDistance) {
    if (!row.distanceF) return {};
    if (role == Qt::EditRole) return *row.distanceF;
    if (role == Qt::DisplayRole) return QString::number(*row.distanceF);
    if (role == kRawTextRole) return QByteArray::number(*row.distanceF);
    return {};
  }
  const std::string* text = TextOf(row, column);
  if (!text) return {};
  if (role == kRawTextRole) return QByteArray::fromStdString(*text);
  if (text->empty()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return FromBytes(*text);
  return {};
}

bool StatDataModel::IsByteColumn(int column) const {
  return column == kStatus || column == kDecoded || column == kReplacedBy || column == kAbove;
}

std::string_view StatDataModel::BytesAt(int row, int column) const {
  if (row < 0 || row >= shownRows_ || row >= static_cast<int>(rows_.size())) return {};
  const std::string* text = TextOf(rows_[static_cast<size_t>(row)], column);
  return text ? std::string_view(*text) : std::string_view();
}

QString StatDataModel::DecodeText(std::string_view bytes) const {
  return FromBytes(std::string(bytes));  // as data() decodes a cell
}

QVariant StatDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const auto& captions = StatDataCaptions();
  if (section < 0 || static_cast<size_t>(section) >= captions.size()) return {};
  return FromBytes(captions[static_cast<size_t>(section)]);
}

}  // namespace kestar
