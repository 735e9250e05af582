// The document model's small helpers.
#include "reports/logic/page_document.h"

#include <algorithm>

namespace orv::reports {

int DocumentStyle::addFont(const FontSpec& f) {
  for (std::size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i] == f) return static_cast<int>(i);
  fonts.push_back(f);
  return static_cast<int>(fonts.size() - 1);
}

int DocumentStyle::addPen(const PenSpec& p) {
  for (std::size_t i = 0; i < pens.size(); ++i)
    if (pens[i] == p) return static_cast<int>(i);
  pens.push_back(p);
  return static_cast<int>(pens.size() - 1);
}

bool namedPaper(const std::string& name, PaperSetup& paper) {
  struct Named {
    const char* name;
    double w, h;
  };
  static const Named kPapers[] = {{"CARTA", 21.59, 27.94},
                                  {"OFICIO", 21.59, 35.56},
                                  {"A4", 21.0, 29.7},
                                  {"A5", 14.8, 21.0},
                                  {"MEDIACARTA", 13.97, 21.59}};
  for (const Named& n : kPapers) {
    if (name == n.name) {
      paper.name = n.name;
      paper.widthCm = n.w;
      paper.heightCm = n.h;
      return true;
    }
  }
  return false;
}

tables::Status MemorySink::begin(const std::string& title, const PaperSetup& paper) {
  doc_->title = title;
  doc_->paper = paper;
  return tables::Status::ok();
}

tables::Status MemorySink::addPage(const Page& page, const DocumentStyle& style) {
  doc_->pages.push_back(page);
  doc_->style = style;
  return tables::Status::ok();
}

tables::Status MemorySink::finish() {
  finished_ = true;
  return tables::Status::ok();
}

void MemorySink::cancel() { doc_->pages.clear(); }

tables::Status replay(const Document& doc, PageSink& sink) {
  ORV_RETURN_IF_ERROR(sink.begin(doc.title, doc.paper));
  for (const Page& p : doc.pages) {
    tables::Status st = sink.addPage(p, doc.style);
    if (!st) {
      sink.cancel();
      return st;
    }
  }
  return sink.finish();
}

std::vector<std::string> pageTexts(const Page& page) {
  std::vector<const TextOp*> texts;
  for (const PageOp& op : page.ops)
    if (const auto* t = std::get_if<TextOp>(&op)) texts.push_back(t);
  std::stable_sort(texts.begin(), texts.end(), [](const TextOp* a, const TextOp* b) {
    if (a->y != b->y) return a->y < b->y;
    return a->x < b->x;
  });
  std::vector<std::string> out;
  for (const TextOp* t : texts) out.push_back(t->text);
  return out;
}

}  // namespace orv::reports
