// The report screens for tests and headless runs.
#include "reports/logic/report_screens.h"

#include <cctype>

#include "reports/logic/page_output.h"
#include "ui/ui.h"

namespace orv::reports {

const std::vector<std::string>& conditionOperators() {
  static const std::vector<std::string> ops{"=", "==", ">", ">=", "<", "<=", "$", "<>"};
  return ops;
}

bool usesSecondValue(const std::string& op) { return op != "=" && op != "==" && op != "$" && op != "<>"; }

std::string fileNameOf(const std::string& title) {
  std::string out;
  for (unsigned char c : title) {
    if (std::isalnum(c) || c == '-' || c >= 0x80)
      out += static_cast<char>(c);
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? std::string("informe") : out;
}

HeadlessReportScreens::HeadlessReportScreens(ui::Ui& ui, std::filesystem::path outputFolder)
    : ui_(ui), folder_(std::move(outputFolder)) {}

std::string HeadlessReportScreens::nextPdf(const std::string& title) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::string path = (folder_ / (fileNameOf(title) + "-" + std::to_string(++counter_) + ".pdf")).string();
  pdfFiles_.push_back(path);
  return path;
}

std::optional<PrintChoice> HeadlessReportScreens::chooseDestination(const std::string& title,
                                                                    const PrintChoice& proposed,
                                                                    const std::vector<std::string>&) {
  PrintChoice c = proposed;
  if (!folder_.empty()) {
    c.destination = Destination::Pdf;
    c.pdfFile = nextPdf(title);
  }
  return c;
}

int HeadlessReportScreens::chooseForm(const std::string& title1, const std::string& title2) {
  const int i = ui_.ask(title1 + ";" + title2, "Seleccione su opción", {"&1 " + title1, "&2 " + title2});
  return i < 0 ? 0 : i + 1;
}

std::optional<std::string> HeadlessReportScreens::pdfFile(const std::string& proposed) {
  if (!folder_.empty()) return nextPdf(std::filesystem::path(proposed).stem().string());
  return proposed;
}

void HeadlessReportScreens::preview(const std::shared_ptr<const Document>& doc, const std::string&) {
  previews_.push_back(doc);
  if (folder_.empty()) return;
  PdfSink pdf(nextPdf(doc->title));
  tables::Status st = replay(*doc, pdf);
  if (!st) ui_.message(st.message(), "Error.....", ui::Icon::Stop);
}

std::optional<SelectionValues> HeadlessReportScreens::reportSelection(const SelectionDialog& dialog) {
  if (!selections_.empty()) {
    SelectionValues v = selections_.front();
    selections_.erase(selections_.begin());
    return v;
  }
  return dialog.proposed;
}

std::optional<std::string> HeadlessReportScreens::redirectToPdf(const std::string& title) {
  if (folder_.empty()) return std::nullopt;
  return nextPdf(title);
}

void HeadlessReportScreens::showText(const std::string& title, const std::string& text) {
  ui_.message(text, title, ui::Icon::Information);
}

}  // namespace orv::reports
