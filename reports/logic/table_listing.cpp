// The listing of a whole table.
#include "reports/logic/table_listing.h"

#include <algorithm>
#include <filesystem>

#include "datastore/logic/session.h"
#include "expr/number_text.h"
#include "expr/picture.h"
#include "expr/utf8.h"
#include "reports/logic/page_output.h"
#include "reports/logic/reports_context.h"
#include "tables/work_area.h"

namespace orv::reports {

namespace {

struct Column {
  int field = 0;
  std::string title;
  double col = 0, width = 0;
  bool number = false;
};

std::string cellText(const expr::Value& v, bool number) {
  if (number && v.isNumber()) {
    std::string t = expr::transform(v, "@ 999,999,999.99");
    t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
    return t;
  }
  if (v.isText()) {
    std::string t = v.text();
    for (char& c : t)
      if (c == '\r' || c == '\n') c = ' ';
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  return expr::displayText(v);
}

}  // namespace

bool printTableListing(ReportsContext& cx, tables::WorkArea& area, const std::string& title) {
  datastore::Session& s = cx.session();
  const std::string table = std::filesystem::path(area.path()).filename().string();
  // Columns as wide as their fields (at most 6 cm), landscape when they need it.
  FontSpec body;
  body.points = 7;
  const double charCm = dotsToCm(textWidth(body, "M")) * 0.8;
  std::vector<Column> columns;
  double x = 0;
  for (int i = 0; i < area.fieldCount(); ++i) {
    const auto& f = area.header().fields[static_cast<std::size_t>(i)].desc;
    Column c;
    c.field = i;
    c.title = f.name;
    c.number = f.type == 'N' || f.type == 'F';
    const int chars = c.number ? 14 : f.type == 'D' ? 10 : f.type == 'M' ? 30 : std::max<int>(f.width, 3);
    c.width = std::min(6.0, std::max(cx.widthCm(0, c.title) * 0.9, chars * charCm));
    c.col = x;
    x += c.width + 0.25;
    columns.push_back(c);
  }
  PaperSetup saved = cx.paper;
  cx.paper = PaperSetup{};
  cx.paper.landscape = x > cx.paper.usableWidthCm();
  const std::string savedHeader = cx.headerScript, savedFooter = cx.footerScript;
  cx.headerScript.clear();
  cx.footerScript.clear();
  const bool opened = cx.openJob("Informes Orvanex 2000", std::nullopt, 1, std::string());
  cx.paper = saved;
  if (!opened) {
    cx.headerScript = savedHeader;
    cx.footerScript = savedFooter;
    return false;
  }
  const int font = cx.style.addFont(body);
  FontSpec bold = body;
  bold.bold = true;
  const int boldFont = cx.style.addFont(bold);
  const double step = cx.lineCm(font);
  const double width = cx.number("NCOLUMS");
  const expr::Value* company = s.rt.vars().find("G_EMPRESA");
  auto header = [&] {
    cx.text(0, 0, "Fichero:   " + table, boldFont, Align::Left);
    cx.text(0, width, "Página: " + std::to_string(static_cast<long>(cx.number("PAGE"))), font, Align::Right);
    cx.text(0.4, 0, company && company->isText() ? company->text() : std::string(), font, Align::Left);
    cx.text(0.2, width / 2, title, boldFont, Align::Center);
    cx.text(0.4, width, "Fecha: " + expr::Date::today().dtoc() + ", Hora: " + expr::displayText(s.rt.call("TIME", {})),
            font, Align::Right);
    double row = 1.0;
    for (const Column& c : columns)
      cx.text(row, c.number ? c.col + c.width : c.col, c.title, boldFont, c.number ? Align::Right : Align::Left);
    cx.line(row + step + 0.05, 0, row + step + 0.05, std::min(width, x), cx.currentPen);
    cx.setNumber("NROW", row + step + 0.2);
  };
  const std::uint32_t was = area.eof() ? 0 : area.recno();
  header();
  for (area.goTop(); !area.eof(); area.skip()) {
    if (cx.number("NROW") + step > cx.number("NROWPIE")) {
      cx.breakPage();
      header();
    }
    const double row = cx.number("NROW");
    for (const Column& c : columns) {
      auto v = area.get(c.field);
      if (!v) continue;
      std::string text = cellText(*v, c.number);
      while (!text.empty() && !c.number && cx.widthCm(font, text) > c.width)
        text = std::string(expr::utf8::sub(text, 0, expr::utf8::length(text) - 1));
      cx.text(row, c.number ? c.col + c.width : c.col, text, font, c.number ? Align::Right : Align::Left);
    }
    cx.setNumber("NROW", row + step);
  }
  if (was) area.goTo(was);
  const bool ok = cx.closeJob();
  cx.headerScript = savedHeader;
  cx.footerScript = savedFooter;
  return ok;
}

}  // namespace orv::reports
