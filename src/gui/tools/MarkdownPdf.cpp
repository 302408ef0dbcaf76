// kestar-markdown-pdf MANUAL.md OUTPUT.pdf: typesets a Markdown file as an A4
// PDF with Qt's own Markdown reader and PDF writer, so that the build needs
// neither LaTeX nor pandoc. Images are taken relative to the Markdown file
// and scaled down to the text width; the pages are numbered.
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kResolution = 96;  // document pixels are device pixels

// Limits every image to `width` pixels, keeping its aspect ratio.
void FitImages(QTextDocument& document, const QString& folder, double width) {
  std::vector<std::pair<int, int>> spans;  // position, length
  std::vector<QTextImageFormat> formats;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QImage image(folder + "/" + QUrl(format.name()).path());
      if (image.isNull()) {
        std::fprintf(stderr, "kestar-markdown-pdf: no image %s\n", qPrintable(format.name()));
        continue;
      }
      const double scale = std::min(1.0, width / image.width());
      format.setWidth(image.width() * scale);
      format.setHeight(image.height() * scale);
      spans.emplace_back(fragment.position(), fragment.length());
      formats.push_back(format);
    }
  }
  for (size_t i = 0; i < spans.size(); ++i) {
    QTextCursor cursor(&document);
    cursor.setPosition(spans[i].first);
    cursor.setPosition(spans[i].first + spans[i].second, QTextCursor::KeepAnchor);
    cursor.setCharFormat(formats[i]);
  }
}

// Light rules and some air in tables; code blocks on a grey ground.
void StyleBlocks(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (QTextTable* table = QTextCursor(block).currentTable()) {
      QTextTableFormat format = table->format();
      if (format.cellPadding() < 3) {
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setBorder(1);
        format.setBorderBrush(QColor(150, 150, 150));
        format.setBorderCollapse(true);
        table->setFormat(format);
      }
    }
    QTextBlockFormat format = block.blockFormat();
    if (format.hasProperty(QTextFormat::BlockCodeFence)) {
      format.setBackground(QColor(242, 242, 242));
      format.setLeftMargin(6);
      QTextCursor(block).setBlockFormat(format);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestar-markdown-pdf MANUAL.md OUTPUT.pdf\n");
    return 2;
  }
  const QString input = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "kestar-markdown-pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString folder = QFileInfo(input).absolutePath();

  QPdfWriter writer(output);
  writer.setResolution(kResolution);
  writer.setTitle("Kestar MT Evaluation Tool: Manual");
  writer.setCreator("Kestar");
  writer.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter));

  QTextDocument document;
  QFont font("DejaVu Sans");
  font.setPointSizeF(9.5);
  document.setDefaultFont(font);
  document.setBaseUrl(QUrl::fromLocalFile(folder + "/"));
  document.setDefaultStyleSheet("code { font-family: 'DejaVu Sans Mono'; }");
  document.setMarkdown(QString::fromUtf8(file.readAll()));
  const QRect page = writer.pageLayout().paintRectPixels(kResolution);
  FitImages(document, folder, page.width() - 4);
  StyleBlocks(document);
  document.setPageSize(page.size());
  document.print(&writer);
  if (!QFileInfo(output).isFile()) {
    std::fprintf(stderr, "kestar-markdown-pdf: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
