// Drawing documents with Qt's painting: the renderer of one page on any
// paint device, text measurement, the PDF file and system printer sinks,
// and the printers of the system's print service. QtGui and QtPrintSupport
// only (no widgets), so headless runs print to PDF on the offscreen
// platform.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/logic/page_document.h"

class QPainter;
class QPaintDevice;

namespace orv::reports {

// Creates the GUI application object (offscreen unless a platform is set)
// when the process has none; fonts and painting need one.
void ensureGuiApplication();

// Width in dots of a text in a font.
double textWidth(const FontSpec& font, const std::string& text);
// Height of a line of the font in dots (ascent + descent + leading).
double lineHeight(const FontSpec& font);

// Draws pages on a device whose resolution is `deviceDpi`; keeps the fonts'
// metrics between pages.
class PageRenderer {
 public:
  explicit PageRenderer(double deviceDpi);
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  void render(QPainter& painter, const Page& page, const DocumentStyle& style);

 private:
  struct Cache;
  double scale_;
  std::unique_ptr<Cache> cache_;
};

// A PDF file, written under a temporary name and renamed into place when
// the document is complete; a cancelled job leaves no file.
class PdfSink final : public PageSink {
 public:
  explicit PdfSink(std::string path);
  ~PdfSink() override;
  tables::Status begin(const std::string& title, const PaperSetup& paper) override;
  tables::Status addPage(const Page& page, const DocumentStyle& style) override;
  tables::Status finish() override;
  void cancel() override;
  const std::string& path() const { return path_; }

 private:
  struct State;
  std::string path_;
  std::unique_ptr<State> st_;
};

// A printer of the system's print service, `copies` copies.
class PrinterSink final : public PageSink {
 public:
  PrinterSink(std::string printerName, int copies);
  ~PrinterSink() override;
  tables::Status begin(const std::string& title, const PaperSetup& paper) override;
  tables::Status addPage(const Page& page, const DocumentStyle& style) override;
  tables::Status finish() override;
  void cancel() override;

 private:
  struct State;
  std::string printer_;
  int copies_;
  std::unique_ptr<State> st_;
};

// AGETPRINTERS: the installed printers; and the default one ("" when none).
std::vector<std::string> systemPrinters();
std::string defaultPrinter();

}  // namespace orv::reports
