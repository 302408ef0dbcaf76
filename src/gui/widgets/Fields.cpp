#include "gui/widgets/Fields.h"

#include <QLineEdit>

namespace kestar {

QLineEdit* ReadOnlyNumberField(const char* name, QWidget* parent, int minimumChars) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setAlignment(Qt::AlignRight);
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(minimumChars, '0')) + 16);
  return edit;
}

}  // namespace kestar
