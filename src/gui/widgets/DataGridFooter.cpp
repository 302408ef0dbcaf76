// DataGrid: the footer row of summaries.
#include "gui/widgets/Bytes.h"
#include "gui/widgets/DataGrid.h"

#include <QLabel>

#include <optional>

#include "gui/widgets/DataGridParts.h"

namespace kestar {

// ---------------------------------------------------------------- footer

void DataGrid::SetSeparators(const NumberSeparators& separators) {
  separators_ = separators;
  UpdateFooter();
}

// The column is not checked against the model, so a summary may be set before its column exists;
// UpdateFooter passes over it until then. A second summary for the same column replaces the first.
void DataGrid::SetSummary(int column, const Summary& summary) {
  summaries_[column] = summary;
  UpdateFooter();
}

void DataGrid::SetFooterVisible(bool visible) { footer_->setVisible(visible); }

// Works on ranks: the values are read per distinct value, then the shown rows pick them up by
// rank. For cells 5, 7, 5 the ranks are 0, 1, 0, so two reads give a sum of 17 over a count of 3.
void DataGrid::UpdateFooter() {
  footerTexts_.clear();
  footerValues_.clear();
  const RowVector<int>* shown = proxy_->shownRows();
  const auto rows = static_cast<size_t>(proxy_->rowCount());
  for (const auto& [column, summary] : summaries_) {
    if (column >= proxy_->columnCount()) continue;
    // Each distinct value is read once; the rows are summed in their order.
    const GridFilterProxy::Ranks& ranks = proxy_->RanksOf(column);
    RowVector<double> numbers(ranks.first.size());
    RowVector<char> counted(ranks.first.size());
    for (size_t rank = 0; rank < numbers.size(); ++rank) {
      const QVariant value = proxy_->RankValue(column, static_cast<int>(rank));
      // Count takes non-empty cells of any type; Sum and Average skip what is not a number, so
      // texts do not lower an average.
      counted[rank] = value.isValid() && !value.isNull() && (summary.kind == SummaryKind::Count || IsNumber(value));
      numbers[rank] = counted[rank] ? value.toDouble() : 0;
    }
    double sum = 0;
    int count = 0;
    for (size_t row = 0; row < rows; ++row) {
      // Ranks are kept by source row, so a shown row is first mapped through shownRows; a null
      // list means both numberings agree.
      const auto rank = static_cast<size_t>(ranks.of[shown ? static_cast<size_t>((*shown)[row]) : row]);
      if (!counted[rank]) continue;
      sum += numbers[rank];
      ++count;
    }
    // Stays empty for an average of no numbers, which avoids dividing by zero: the text is then
    // blank and footerValues_ gets no entry. A sum or a count of no rows is 0.
    std::optional<double> value;
    switch (summary.kind) {
      case SummaryKind::Sum:
        value = sum;
        break;
      case SummaryKind::Average:
        if (count > 0) value = sum / count;
        break;
      case SummaryKind::Count:
        value = count;
        break;
    }
    footerTexts_[column] = value ? FromBytes(FormatFloat(summary.pattern, *value, separators_)) : QString();
    if (value) footerValues_[column] = *value;
  }
  // Goes over the columns rather than the summaries, so that a label without a summary is blanked.
  for (int column = 0; column < proxy_->columnCount(); ++column) {
    if (auto* label = qobject_cast<QLabel*>(footer_->cell(column))) label->setText(FooterText(column));
  }
}

QString DataGrid::FooterText(int column) const {
  if (refreshPending_) const_cast<DataGrid*>(this)->Refresh();  // the footer of what the model holds now
  const auto found = footerTexts_.find(column);
  return found == footerTexts_.end() ? QString() : found->second;
}

}  // namespace kestar
