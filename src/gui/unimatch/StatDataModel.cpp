#include "gui/unimatch/StatDataModel.h"

#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"

namespace kestar {

namespace {

enum Column { kSentence, kStatus, kDecoded, kReplacedBy, kDistance, kAbove, kColumnCount };

std::string_view TextOf(const TStatData& rows, size_t row, int column) {
  switch (column) {
    case kStatus:
      return StatusText(rows.Status(row));
    case kDecoded:
      return rows.Decoded(row);
    case kReplacedBy:
      return rows.ReplacedBy(row);
    case kAbove:
      return rows.Above(row);
    default:
      return {};
  }
}

constexpr uint32_t kStatusCount = static_cast<uint32_t>(StatStatus::NoRootMatch) + 1;

}  // namespace

StatDataModel::StatDataModel(const TStatData& rows, QObject* parent)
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
  const auto row = static_cast<size_t>(index.row());
  const int column = index.column();
  if (role == Qt::TextAlignmentRole) {
    const bool number = column == kSentence || column == kDistance;
    return static_cast<int>((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  if (column == kSentence) {
    const int sentenceNo = rows_.SentenceNo(row);
    if (role == Qt::EditRole) return sentenceNo;
    if (role == Qt::DisplayRole) return QString::number(sentenceNo);
    if (role == kRawTextRole) return QByteArray::number(sentenceNo);
    return {};
  }
  if (column == kDistance) {
    const std::optional<int> distance = rows_.Distance(row);
    if (!distance) return {};
    if (role == Qt::EditRole) return *distance;
    if (role == Qt::DisplayRole) return QString::number(*distance);
    if (role == kRawTextRole) return QByteArray::number(*distance);
    return {};
  }
  if (column < 0 || column >= kColumnCount) return {};
  const std::string_view text = TextOf(rows_, row, column);
  if (role == kRawTextRole) return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  if (text.empty()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return FromBytes(std::string(text));
  return {};
}

bool StatDataModel::IsByteColumn(int column) const {
  return column == kStatus || column == kDecoded || column == kReplacedBy || column == kAbove;
}

std::string_view StatDataModel::BytesAt(int row, int column) const {
  if (row < 0 || row >= shownRows_ || row >= static_cast<int>(rows_.size())) return {};
  return TextOf(rows_, static_cast<size_t>(row), column);
}

uint32_t StatDataModel::TextIdCount(int column) const {
  switch (column) {
    case kStatus:
      return kStatusCount;
    case kDecoded:
      return rows_.decodedTexts().size();
    case kReplacedBy:
    case kAbove:
      return rows_.referenceTexts().size();
    default:
      return 0;
  }
}

uint32_t StatDataModel::TextIdAt(int row, int column) const {
  if (row < 0 || row >= shownRows_ || row >= static_cast<int>(rows_.size())) return 0;
  const auto at = static_cast<size_t>(row);
  switch (column) {
    case kStatus:
      return static_cast<uint32_t>(rows_.Status(at));
    case kDecoded:
      return rows_.DecodedId(at);
    case kReplacedBy:
      return rows_.ReplacedById(at);
    case kAbove:
      return rows_.AboveId(at);
    default:
      return 0;
  }
}

std::string_view StatDataModel::TextOfId(uint32_t id, int column) const {
  switch (column) {
    case kStatus:
      return id < kStatusCount ? StatusText(static_cast<StatStatus>(id)) : std::string_view();
    case kDecoded:
      return id < rows_.decodedTexts().size() ? rows_.decodedTexts().Text(id) : std::string_view();
    case kReplacedBy:
    case kAbove:
      return id < rows_.referenceTexts().size() ? rows_.referenceTexts().Text(id) : std::string_view();
    default:
      return {};
  }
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
