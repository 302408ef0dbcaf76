#include "gui/widgets/Fields.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace kestar {

QLineEdit* ReadOnlyNumberField(const char* name, QWidget* parent, int minimumChars) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setAlignment(Qt::AlignRight);
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(minimumChars, '0')) + 16);
  return edit;
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

// A wrapped QLabel's own minimum is its text wrapped after every word; this
// one is the height at the width it has.
QSize WrappedLabel::minimumSizeHint() const {
  return {QLabel::minimumSizeHint().width(), fitHeight_ > 0 ? fitHeight_ : sizeHint().height()};
}

void WrappedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (!isVisible()) return;
  const int height = heightForWidth(width());
  if (height > 0 && height != fitHeight_) {
    fitHeight_ = height;
    updateGeometry();
  }
}

void WrappedLabel::hideEvent(QHideEvent* event) {
  QLabel::hideEvent(event);
  fitHeight_ = 0;
}

void FitColumnsToHeadings(QTableView* table) {
  QHeaderView* header = table->horizontalHeader();
  if (!table->model()) return;
  // Margins on both sides and room for a sort arrow.
  const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
  for (int column = 0; column < table->model()->columnCount(); ++column) {
    const QString caption = table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int need = header->fontMetrics().horizontalAdvance(caption) + margins;
    table->setColumnWidth(column, std::max(table->columnWidth(column), need));
  }
  header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 40));
}

}  // namespace kestar
