// kestar-markdown-pdf MANUAL.md OUTPUT.pdf [--version V] [--images DIR]:
// typesets a Markdown file as an A4 PDF with Qt's own Markdown reader and PDF
// writer, so that the build needs neither LaTeX nor pandoc. Images are taken
// from DIR when it holds them (the screenshots the build has just taken),
// else relative to the Markdown file, and scaled down to the text width.
// Every page ends with its number and the version, which the build passes
// from the project's one version.
#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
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

// Limits every image to `width` pixels, keeping its aspect ratio; an image
// that `images` holds replaces the one beside the Markdown file.
void FitImages(QTextDocument& document, const QString& folder, const QString& images, double width) {
  std::vector<std::pair<int, int>> spans;  // position, length
  std::vector<QTextImageFormat> formats;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QString name = QUrl(format.name()).path();
      const QString fresh = images.isEmpty() ? QString() : images + "/" + QFileInfo(name).fileName();
      const QString path = !fresh.isEmpty() && QFileInfo(fresh).isFile() ? fresh : folder + "/" + name;
      const QImage image(path);
      if (image.isNull()) {
        std::fprintf(stderr, "kestar-markdown-pdf: no image %s\n", qPrintable(format.name()));
        continue;
      }
      const double scale = std::min(1.0, width / image.width());
      format.setName(QUrl::fromLocalFile(path).toString());
      document.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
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

// Keeps every heading on the page of the text that follows it: a heading
// whose next block starts on a later page moves to that page.
void KeepHeadingsWithNext(QTextDocument& document, double pageHeight) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  for (int pass = 0; pass < 200; ++pass) {
    layout->documentSize();  // the whole layout, not only its first part
    bool moved = false;
    for (QTextBlock block = document.begin(); block.isValid() && block.next().isValid(); block = block.next()) {
      QTextBlockFormat format = block.blockFormat();
      if (format.headingLevel() == 0 || (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) continue;
      const int page = static_cast<int>(layout->blockBoundingRect(block).top() / pageHeight);
      const int next = static_cast<int>(layout->blockBoundingRect(block.next()).bottom() / pageHeight);
      if (next == page) continue;
      format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(block).setBlockFormat(format);
      moved = true;
      break;  // the layout below has changed
    }
    if (!moved) return;
  }
}

// Prints `document` page by page with a footer line under each page.
void Print(QTextDocument& document, QPdfWriter& writer, const QRect& page, const QString& footer) {
  const int footerHeight = 24;
  const QSizeF body(page.width(), page.height() - footerHeight);
  document.setPageSize(body);
  KeepHeadingsWithNext(document, body.height());
  // A whole new layout with the breaks: the edits above left it partly done.
  document.setPageSize(QSizeF());
  document.setPageSize(body);
  const int pages = document.pageCount();
  QPainter painter(&writer);
  QFont font("DejaVu Sans");
  font.setPointSizeF(8);
  for (int index = 0; index < pages; ++index) {
    if (index > 0) writer.newPage();
    painter.save();
    painter.translate(0, -index * body.height());
    document.drawContents(&painter, QRectF(QPointF(0, index * body.height()), body));
    painter.restore();
    painter.setFont(font);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(QRectF(0, body.height(), body.width(), footerHeight), Qt::AlignRight | Qt::AlignBottom,
                     QString("%1 · page %2 of %3").arg(footer).arg(index + 1).arg(pages));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments().mid(1);
  QString version;
  QString images;
  for (int i = 0; i + 1 < arguments.size();) {
    if (arguments[i] == "--version" || arguments[i] == "--images") {
      (arguments[i] == "--version" ? version : images) = arguments[i + 1];
      arguments.remove(i, 2);
    } else {
      ++i;
    }
  }
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage: kestar-markdown-pdf MANUAL.md OUTPUT.pdf [--version V] [--images DIR]\n");
    return 2;
  }
  const QString input = arguments[0];
  const QString output = arguments[1];
  QFile file(input);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "kestar-markdown-pdf: cannot read %s\n", qPrintable(input));
    return 1;
  }
  const QString folder = QFileInfo(input).absolutePath();
  QString markdown = QString::fromUtf8(file.readAll());
  // The version under the title.
  if (!version.isEmpty()) {
    const qsizetype end = markdown.indexOf('\n');
    if (markdown.startsWith("# ") && end > 0) markdown.insert(end + 1, "\n*Version " + version + "*\n");
  }

  QPdfWriter writer(output);
  writer.setResolution(kResolution);
  writer.setTitle("Kestar MT Evaluation Tool: Manual" + (version.isEmpty() ? QString() : " " + version));
  writer.setCreator("Kestar");
  writer.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter));

  QTextDocument document;
  QFont font("DejaVu Sans");
  font.setPointSizeF(9.5);
  document.setDefaultFont(font);
  document.setBaseUrl(QUrl::fromLocalFile(folder + "/"));
  document.setDefaultStyleSheet("code { font-family: 'DejaVu Sans Mono'; }");
  document.setMarkdown(markdown);
  const QRect page = writer.pageLayout().paintRectPixels(kResolution);
  FitImages(document, folder, images, page.width() - 4);
  StyleBlocks(document);
  Print(document, writer, page, "Kestar " + (version.isEmpty() ? QString("manual") : version + " manual"));
  if (!QFileInfo(output).isFile()) {
    std::fprintf(stderr, "kestar-markdown-pdf: cannot write %s\n", qPrintable(output));
    return 1;
  }
  return 0;
}
