// ReadOnlyNumberField, FitColumnsToHeadings: field and grid sizes the windows share.
#pragma once

#include <QLabel>

class QLineEdit;
class QTableView;
class QWidget;

namespace kestar {

// A read-only, right-aligned field for a figure, wide enough for
// `minimumChars` digits.
QLineEdit* ReadOnlyNumberField(const char* name, QWidget* parent, int minimumChars);

// A wrapped text that, while shown, asks for the height its lines take at
// the width it has: a narrow window grows taller instead of cutting lines off.
class WrappedLabel : public QLabel {
 public:
  WrappedLabel(const QString& text, QWidget* parent);
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int fitHeight_ = 0;  // the height at the current width, once shown
};

// Widens every column of `table` that is narrower than its heading in the
// current font (with the header's margins), so that no heading is clipped.
void FitColumnsToHeadings(QTableView* table);

}  // namespace kestar
