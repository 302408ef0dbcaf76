#include "gui/settings/ParamWidgets.h"

#include "gui/widgets/Fields.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace kestar {

QLabel* TitleBar(const QString& text, QWidget* parent) {
  auto* bar = new QLabel(text, parent);
  bar->setObjectName("titleBar");
  bar->setAutoFillBackground(true);
  // Roles, not colours: the bar follows a light or dark palette.
  bar->setBackgroundRole(QPalette::Highlight);
  bar->setForegroundRole(QPalette::HighlightedText);
  QFont font = bar->font();
  font.setBold(true);
  bar->setFont(font);
  bar->setContentsMargins(8, 4, 8, 4);
  bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return bar;
}

QLabel* Explanation(const QString& text, QWidget* parent) {
  auto* label = new WrappedLabel(text, parent);
  label->setWordWrap(true);
  label->setContentsMargins(2, 2, 2, 2);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The height follows the width it gets (height for width), never more.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  policy.setHeightForWidth(true);
  label->setSizePolicy(policy);
  return label;
}

QLabel* FieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QSpinBox* IntegerField(const char* name, const ParamRange& range, QWidget* parent) {
  auto* field = new QSpinBox(parent);
  field->setObjectName(name);
  field->setRange(static_cast<int>(range.low), static_cast<int>(range.high));
  field->setSingleStep(static_cast<int>(range.step));
  field->setMinimumWidth(80);
  return field;
}

QDoubleSpinBox* RealField(const char* name, const ParamRange& range, QWidget* parent) {
  auto* field = new QDoubleSpinBox(parent);
  field->setObjectName(name);
  // Decimals first: setting them rounds the range.
  field->setDecimals(range.decimals);
  field->setRange(range.low, range.high);
  field->setSingleStep(range.step);
  field->setMinimumWidth(80);
  return field;
}

void SetQuietly(QSpinBox* field, int value) {
  const QSignalBlocker blocker(field);
  field->setValue(value);
}

void SetQuietly(QDoubleSpinBox* field, double value) {
  const QSignalBlocker blocker(field);
  field->setValue(value);
}

void AlignLabelColumns(std::initializer_list<QGridLayout*> layouts) {
  int width = 0;
  for (QGridLayout* layout : layouts) {
    for (int row = 0; row < layout->rowCount(); ++row) {
      if (QLayoutItem* item = layout->itemAtPosition(row, 0); item && item->widget()) {
        width = std::max(width, item->widget()->sizeHint().width());
      }
    }
  }
  for (QGridLayout* layout : layouts) layout->setColumnMinimumWidth(0, width);
}

}  // namespace kestar
