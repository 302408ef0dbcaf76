// StatDataModel: the table under the unigram match tool's statistics grid.
//
// The tool's `statData` rows as a table model, in grid column order:
// Sentence, Status, Decoded (Original), Replaced By, Distance, Above
// Threshold.
//
// Its text columns can be read as bytes (GridByteColumns), so the grid
// groups and sorts a million rows without a QString per row, and by the ids
// of their distinct texts, so that it reads each distinct text once.
//
// The rows live in TUniMatch; the model shows only as many as it was last
// resumed with, so the tool may empty and refill its vector while the model
// is suspended without any view reading a row that is gone.
#pragma once

#include <QAbstractTableModel>

#include "gui/widgets/DataGrid.h"
#include "unimatch/UniMatch.h"

namespace kestar {

class StatDataModel : public QAbstractTableModel, public GridByteColumns {
  Q_OBJECT
 public:
  StatDataModel(const TStatData& rows, QObject* parent);

  void Suspend();  // shows no rows until Resume
  void Resume();   // shows the rows as they are now

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  bool IsByteColumn(int column) const override;
  std::string_view BytesAt(int row, int column) const override;
  QString DecodeText(std::string_view bytes) const override;
  uint32_t TextIdCount(int column) const override;
  uint32_t TextIdAt(int row, int column) const override;
  std::string_view TextOfId(uint32_t id, int column) const override;

 private:
  const TStatData& rows_;
  int shownRows_ = 0;
};

}  // namespace kestar
