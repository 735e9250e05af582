// The document line buffer: its reset, its lines, the header
// synchronisation and the posting walk.
#include "inventory/logic/line_buffer.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/index_definitions.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "datastore/logic/text_util.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::inventory {

namespace fs = std::filesystem;
using expr::Number;
using expr::Value;
using tables::Result;
using tables::Status;
using tables::WorkArea;

namespace {

// The structure name passed to CREARDBF and, as a fallback, looked up in the catalog.
constexpr const char* kStructureKey = "ORVBUFFC.INI";
// Row 0 holds the IBASE_ fields and row 1 the TIVA_ fields, paired by column k; Fields reads them
// as [0][k] and [1][k].
const char* const kClassFields[2][4] = {{"IBASE_A", "IBASE_B", "IBASE_C", "IBASE_D"},
                                        {"TIVA_A", "TIVA_B", "TIVA_C", "TIVA_D"}};

// A negative position means the current layout has no such field; it reads as empty, as does a
// missing or wrongly typed value. number() and date() follow the same rule.
std::string text(const WorkArea& a, int pos) {
  if (pos < 0) return {};
  auto v = a.get(pos);
  return (v && v->isText()) ? v->text() : std::string();
}

Number number(const WorkArea& a, int pos) {
  if (pos < 0) return {};
  auto v = a.get(pos);
  return (v && v->isNumber()) ? v->number() : Number();
}

expr::Date date(const WorkArea& a, int pos) {
  if (pos < 0) return {};
  auto v = a.get(pos);
  return (v && v->isDate()) ? v->date() : expr::Date();
}

Status notOpen() { return Status::invalid("el archivo de líneas no está abierto"); }

// Writing to a field the layout lacks succeeds without doing anything, so the other columns are
// still saved.
Status put(WorkArea& a, int pos, const Value& v) { return pos < 0 ? Status::ok() : a.put(pos, v); }

// Stored texts compare without their padding.
bool sameText(const std::string& stored, const std::string& wanted) {
  return datastore::trimRight(stored) == datastore::trimRight(wanted);
}

void tell(datastore::Session& s, const std::string& what) {
  s.ui.message(what, "Atención.....", ui::Icon::Stop);
}

// The buffer open in each session: one workstation edits one document at a
// time, so a buffer made afresh detaches the one before it (which then
// answers as closed instead of writing into the new document's file).
std::map<const datastore::Session*, LineBuffer*>& owners() {
  // Keyed by session address. open() registers the buffer; close() removes only its own entry;
  // reset() detaches and removes any other buffer of the session.
  static std::map<const datastore::Session*, LineBuffer*> map;
  return map;
}

}  // namespace

struct LineBuffer::Fields {
  // Field positions are looked up once per layout; a missing field keeps a negative position,
  // which the helpers above treat as absent.
  explicit Fields(const WorkArea& a)
      : layout(a.layoutId()),
        provCli(a.fieldPos("PROV_CLI")),
        noParte(a.fieldPos("NO_PARTE")),
        descrip(a.fieldPos("DESCRIP")),
        tipo(a.fieldPos("TIPO")),
        numero(a.fieldPos("NUMERO")),
        fecTra(a.fieldPos("FEC_TRA")),
        bod(a.fieldPos("BOD")),
        civa(a.fieldPos("CIVA")),
        iva(a.fieldPos("IVA")),
        dscto(a.fieldPos("DSCTO")),
        dsctItem(a.fieldPos("DSCTITEM")),
        cantidad(a.fieldPos("CANTIDAD")),
        unidad(a.fieldPos("UNIDAD")),
        preciUni(a.fieldPos("PRECI_UNI")),
        preciTot(a.fieldPos("PRECI_TOT")),
        costoTot(a.fieldPos("COSTO_TOT")),
        afInv(a.fieldPos("AF_INV")) {
    for (int k = 0; k < 4; ++k) {
      ibase[k] = a.fieldPos(kClassFields[0][k]);
      tiva[k] = a.fieldPos(kClassFields[1][k]);
    }
  }
  // Compared with the live area's layoutId so that live() rebuilds the positions after the table
  // is reopened with another structure.
  std::uint64_t layout;
  int provCli, noParte, descrip, tipo, numero, fecTra, bod, civa, iva, dscto, dsctItem, cantidad, unidad, preciUni,
      preciTot, costoTot, afInv;
  int ibase[4], tiva[4];
};

LineBuffer::LineBuffer(datastore::Session& s) : s_(s) {}

LineBuffer::~LineBuffer() { close(); }

// The company folder, the terminal text and the file name, so each terminal of a company has its
// own buffer file.
std::string LineBuffer::tablePath(datastore::Session& s) { return s.companyFolder() + s.terminalText() + kBufferFile; }

std::string LineBuffer::indexPath(datastore::Session& s) {
  return s.companyFolder() + s.terminalText() + kBufferIndexFile;
}

std::unique_ptr<LineBuffer> LineBuffer::create(datastore::Session& s) {
  std::unique_ptr<LineBuffer> b(new LineBuffer(s));
  // If reset fails, the reason has already been shown to the user and the caller gets null.
  if (!b->reset()) return nullptr;
  return b;
}

void LineBuffer::detach() {
  // Forgets the area without closing it; close() and reset() decide whether the area itself is
  // closed.
  open_ = false;
  f_.reset();
}

// Every access goes through here. It answers null when the buffer is detached, or when the alias
// has disappeared, and in that case it also detaches.
WorkArea* LineBuffer::live() {
  if (!open_) return nullptr;
  WorkArea* a = s_.ws.find(kBufferAlias);
  if (!a) {
    detach();  // closed behind the buffer's back (all tables closed)
    return nullptr;
  }
  // Field positions are rebuilt on first use or whenever the area's layout id no longer matches.
  if (!f_ || f_->layout != a->layoutId()) f_ = std::make_unique<Fields>(*a);
  return a;
}

bool LineBuffer::isOpen() { return live() != nullptr; }

tables::WorkArea& LineBuffer::area() {
  WorkArea* a = live();
  // Throws instead of returning a reference to nothing; callers that may find the buffer closed
  // use isOpen or the optional-returning methods.
  if (!a) throw std::logic_error("el archivo de líneas no está abierto");
  return *a;
}

void LineBuffer::close() {
  // Only a buffer that still holds the alias closes it, so a detached buffer does not close a
  // newer buffer's area.
  if (open_)
    if (WorkArea* a = s_.ws.find(kBufferAlias)) s_.ws.close(a->number());
  detach();
  auto it = owners().find(&s_);
  // Removes the entry only if it is this buffer's, leaving a newer owner registered.
  if (it != owners().end() && it->second == this) owners().erase(it);
}

bool LineBuffer::reset() {
  datastore::AreaKeeper keep(s_.ws);
  close();
  // Another buffer of the session (detached: it answers as closed from now
  // on), or the area a script opened under the alias, lets go of the file.
  auto it = owners().find(&s_);
  if (it != owners().end()) {
    it->second->detach();
    owners().erase(it);
  }
  // Whatever still holds the alias is closed, for example an area a script opened, so that the
  // files below can be deleted.
  if (WorkArea* other = s_.ws.find(kBufferAlias)) s_.ws.close(other->number());
  // The variables name this terminal's table and index paths for scripts and reports.
  s_.rt.vars().set("BUFFCUERPO", Value(tablePath(s_)));
  s_.rt.vars().set("BUFFCUERPX", Value(indexPath(s_)));
  auto table = datastore::resolvePath(s_, tablePath(s_));
  auto index = datastore::resolvePath(s_, indexPath(s_));
  if (!table || !index) {
    // When the table path did not resolve, its status is reported; otherwise the index path's
    // status is reported.
    tell(s_, "No se pudo ubicar el archivo de líneas del documento;" + (table ? index.status() : table.status()).toString());
    return false;
  }
  Status st = datastore::makeFolder(table->parent_path());
  if (!st) {
    tell(s_, "No se pudo crear la carpeta de la terminal;" + st.toString());
    return false;
  }
  // The remove error is ignored and existence is checked instead: a file still present, for
  // example held by another program, stops the reset with a message.
  for (const fs::path& p : {*table, *index}) {
    std::error_code ec;
    fs::remove(p, ec);
    if (fs::exists(p)) {
      tell(s_, "No se pudo borrar el archivo de líneas del documento anterior;" + p.string() +
                   ";Ciérrelo en el otro programa que lo use y vuelva a intentarlo.");
      return false;
    }
  }
  // The structure comes from CREARDBF, or else from the catalog entry; with neither, the reset
  // fails with a message.
  auto fields = datastore::CREARDBF(s_, kStructureKey, true);
  if (!fields) {
    const datastore::CatalogEntry* entry = datastore::findCatalogEntry(kStructureKey);
    if (!entry) {
      tell(s_, "Estructura no definida: " + std::string(kStructureKey));
      return false;
    }
    fields = datastore::catalogFields(*entry);
  }
  st = tables::createTable(table->string(), datastore::toDescriptors(*fields));
  if (!st) {
    tell(s_, "No se pudo crear el archivo de líneas del documento;" + st.toString());
    return false;
  }
  // reset only succeeds when open() succeeds, so a true result means the buffer is open and
  // registered as the session's owner.
  return open();
}

bool LineBuffer::open() {
  if (!datastore::ABRIR(s_, kBufferAlias, tablePath(s_), "E")) return false;
  WorkArea* area = s_.ws.find(kBufferAlias);
  if (!area) return false;
  // The tag condition defaults to excluding deleted rows; an OrvBufFc definition for kBufferTag
  // replaces it, and if there are several, the last one wins.
  std::string condition = datastore::kNotDeleted;
  for (const datastore::IndexDef& d : datastore::otherIndexDefinitions())
    if (d.table == "OrvBufFc" && d.tag == kBufferTag) condition = d.condition;
  auto index = datastore::resolvePath(s_, indexPath(s_));
  Status st = index.status();
  // Each step runs only if the one before succeeded: build the TIPO+NUMERO tag, select it, then go
  // to the top.
  if (st) st = area->createTag(index->string(), {.name = kBufferTag, .keyExpr = "TIPO+NUMERO", .forExpr = condition});
  if (st) st = area->setOrder(kBufferTag);
  if (st) st = area->goTop();
  if (!st) {
    tell(s_, "No se pudo preparar el archivo de líneas del documento;" + st.toString());
    // On failure the area is closed so no half-prepared table stays under the alias; open_ stays
    // false and nothing is registered.
    s_.ws.close(area->number());
    return false;
  }
  open_ = true;
  f_ = std::make_unique<Fields>(*area);
  owners()[&s_] = this;
  return true;
}

BufferLine LineBuffer::readCurrent(const WorkArea& a) const {
  // f_ must already be set; every caller reaches this after live(), which builds it.
  const Fields& f = *f_;
  BufferLine l;
  l.recno = a.recno();
  l.provCli = text(a, f.provCli);
  l.noParte = text(a, f.noParte);
  l.descrip = text(a, f.descrip);
  l.tipo = text(a, f.tipo);
  l.numero = text(a, f.numero);
  l.fecTra = date(a, f.fecTra);
  l.bod = text(a, f.bod);
  l.civa = text(a, f.civa);
  l.iva = number(a, f.iva);
  l.dscto = number(a, f.dscto);
  l.dsctItem = number(a, f.dsctItem);
  l.cantidad = number(a, f.cantidad);
  l.unidad = text(a, f.unidad);
  l.preciUni = number(a, f.preciUni);
  l.preciTot = number(a, f.preciTot);
  l.costoTot = number(a, f.costoTot);
  l.afInv = text(a, f.afInv);
  for (int k = 0; k < 4; ++k) {
    l.ibase[static_cast<std::size_t>(k)] = number(a, f.ibase[k]);
    l.tiva[static_cast<std::size_t>(k)] = number(a, f.tiva[k]);
  }
  return l;
}

Status LineBuffer::write(WorkArea& a, const BufferLine& l) {
  const Fields& f = *f_;
  ORV_RETURN_IF_ERROR(put(a, f.provCli, Value(l.provCli)));
  ORV_RETURN_IF_ERROR(put(a, f.noParte, Value(l.noParte)));
  ORV_RETURN_IF_ERROR(put(a, f.descrip, Value(l.descrip)));
  ORV_RETURN_IF_ERROR(put(a, f.tipo, Value(l.tipo)));
  ORV_RETURN_IF_ERROR(put(a, f.numero, Value(l.numero)));
  ORV_RETURN_IF_ERROR(put(a, f.fecTra, Value(l.fecTra)));
  ORV_RETURN_IF_ERROR(put(a, f.bod, Value(l.bod)));
  ORV_RETURN_IF_ERROR(put(a, f.civa, Value(l.civa)));
  ORV_RETURN_IF_ERROR(put(a, f.iva, Value(l.iva)));
  ORV_RETURN_IF_ERROR(put(a, f.dscto, Value(l.dscto)));
  ORV_RETURN_IF_ERROR(put(a, f.dsctItem, Value(l.dsctItem)));
  ORV_RETURN_IF_ERROR(put(a, f.cantidad, Value(l.cantidad)));
  ORV_RETURN_IF_ERROR(put(a, f.unidad, Value(l.unidad)));
  ORV_RETURN_IF_ERROR(put(a, f.preciUni, Value(l.preciUni)));
  ORV_RETURN_IF_ERROR(put(a, f.preciTot, Value(l.preciTot)));
  ORV_RETURN_IF_ERROR(put(a, f.costoTot, Value(l.costoTot)));
  ORV_RETURN_IF_ERROR(put(a, f.afInv, Value(l.afInv)));
  for (int k = 0; k < 4; ++k) {
    ORV_RETURN_IF_ERROR(put(a, f.ibase[k], Value(l.ibase[static_cast<std::size_t>(k)])));
    ORV_RETURN_IF_ERROR(put(a, f.tiva[k], Value(l.tiva[static_cast<std::size_t>(k)])));
  }
  // Flushed only after every field is written; the first failing put returns its error without
  // flushing.
  return a.flush();
}

Status LineBuffer::restore(WorkArea& a, std::uint32_t recno, bool atEnd) {
  // Record 0 or "at end" is restored as past the last row: goBottom, then skip(1) unless the table
  // is empty and already at the end.
  if (atEnd || recno == 0) {
    ORV_RETURN_IF_ERROR(a.goBottom());
    return a.eof() ? Status::ok() : a.skip(1);
  }
  ORV_RETURN_IF_ERROR(a.goTo(recno));
  // A line deleted meanwhile is outside the order: stand on the next one.
  if (!a.eof() && a.deleted()) return a.skip(1);
  return Status::ok();
}

std::vector<BufferLine> LineBuffer::lines() {
  std::vector<BufferLine> out;
  WorkArea* live = this->live();
  if (!live) return out;
  WorkArea& a = *live;
  const std::uint32_t recno = a.recno();
  const bool atEnd = a.eof();
  // Deleted rows are skipped explicitly, since the tag's condition may come from a definition that
  // does not exclude them. The walk ends at the first failed move.
  for (Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
    if (!a.deleted()) out.push_back(readCurrent(a));
  // restore's status is not checked; the lines collected are returned either way.
  restore(a, recno, atEnd);
  return out;
}

long LineBuffer::count() {
  WorkArea* live = this->live();
  if (!live) return 0;
  WorkArea& a = *live;
  const std::uint32_t recno = a.recno();
  const bool atEnd = a.eof();
  long n = 0;
  for (Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
    if (!a.deleted()) ++n;
  restore(a, recno, atEnd);
  return n;
}

std::optional<BufferLine> LineBuffer::read(std::uint32_t recno) {
  WorkArea* live = this->live();
  // Record 0 is never a line.
  if (!live || recno == 0) return std::nullopt;
  WorkArea& a = *live;
  const std::uint32_t here = a.recno();
  const bool atEnd = a.eof();
  std::optional<BufferLine> out;
  // The result is empty when goTo fails, when the record is past the end, or when it is deleted;
  // the area's position is restored in every case.
  if (a.goTo(recno) && !a.eof() && !a.deleted()) out = readCurrent(a);
  restore(a, here, atEnd);
  return out;
}

std::optional<BufferLine> LineBuffer::current() {
  WorkArea* a = live();
  // The line the area stands on, unless it is past the end or deleted.
  if (!a || a->eof() || a->deleted()) return std::nullopt;
  return readCurrent(*a);
}

Result<std::uint32_t> LineBuffer::append(const BufferLine& line) {
  WorkArea* a = live();
  if (!a) return notOpen();
  ORV_RETURN_IF_ERROR(a->appendBlank());
  ORV_RETURN_IF_ERROR(write(*a, line));
  // The new line's record number, which read, replace and remove accept.
  return a->recno();
}

Status LineBuffer::replace(std::uint32_t recno, const BufferLine& line) {
  WorkArea* a = live();
  if (!a) return notOpen();
  ORV_RETURN_IF_ERROR(a->goTo(recno));
  if (a->eof() || a->deleted()) return Status::notFound("la línea " + std::to_string(recno) + " ya no existe");
  return write(*a, line);
}

Result<std::uint32_t> LineBuffer::remove(std::uint32_t recno) {
  WorkArea* live = this->live();
  if (!live) return notOpen();
  WorkArea& a = *live;
  ORV_RETURN_IF_ERROR(a.goTo(recno));
  if (a.eof() || a.deleted()) return Status::notFound("la línea " + std::to_string(recno) + " ya no existe");
  // The neighbour in the working order: the next line, else the previous.
  std::uint32_t neighbour = 0;
  // With lines A, B, C in working order: removing B gives C, removing C gives B, and removing the
  // only line gives 0.
  ORV_RETURN_IF_ERROR(a.skip(1));
  if (!a.eof()) {
    neighbour = a.recno();
  } else {
    ORV_RETURN_IF_ERROR(a.goTo(recno));
    ORV_RETURN_IF_ERROR(a.skip(-1));
    // bof, or landing back on the same record, means there is no previous line.
    if (!a.bof() && a.recno() != recno) neighbour = a.recno();
  }
  ORV_RETURN_IF_ERROR(a.goTo(recno));
  ORV_RETURN_IF_ERROR(a.deleteRecord());
  ORV_RETURN_IF_ERROR(a.flush());
  // After the delete the area stands on the neighbour, or past the end when the neighbour is 0.
  ORV_RETURN_IF_ERROR(restore(a, neighbour, neighbour == 0));
  return neighbour;
}

Result<long> LineBuffer::synchronise(const HeaderValues& h) {
  WorkArea* live = this->live();
  if (!live) return notOpen();
  WorkArea& a = *live;
  const Fields& f = *f_;
  const std::uint32_t recno = a.recno();
  const bool atEnd = a.eof();
  // The discount is rounded to 3 places before it is compared and written, so 0.12345 is stored as
  // 0.123 and matches on the next call, leaving the line alone.
  const Number dscto = h.dscto.round(3);
  long written = 0;
  // Natural order: rewriting TIPO would move a line within the index order.
  auto walk = [&]() -> Status {
    ORV_RETURN_IF_ERROR(a.setOrder(0));
    // Each skip's status is checked at the top of the loop, so a failed move ends the walk with
    // that error.
    for (Status st = a.goTop(); !a.eof(); st = a.skip(1)) {
      ORV_RETURN_IF_ERROR(st);
      if (a.deleted()) continue;
      // Lines that already match the header's party, type, date and discount are left unchanged
      // and not counted.
      if (sameText(text(a, f.provCli), h.provCli) && sameText(text(a, f.tipo), h.tipo) &&
          date(a, f.fecTra).julian() == h.fecTra.julian() && number(a, f.dscto).compare(dscto) == 0)
        continue;
      ORV_RETURN_IF_ERROR(put(a, f.provCli, Value(h.provCli)));
      ORV_RETURN_IF_ERROR(put(a, f.tipo, Value(h.tipo)));
      ORV_RETURN_IF_ERROR(put(a, f.fecTra, Value(h.fecTra)));
      ORV_RETURN_IF_ERROR(put(a, f.dscto, Value(dscto)));
      // AF_INV is set to "S" only on the lines rewritten here.
      ORV_RETURN_IF_ERROR(put(a, f.afInv, Value(std::string("S"))));
      ++written;
    }
    return written ? a.flush() : Status::ok();
  };
  Status st = walk();
  // The index order and position are put back even after a failed walk; the walk's error takes
  // precedence over the restore's.
  Status back = a.setOrder(kBufferTag);
  if (back) back = restore(a, recno, atEnd);
  if (!st) return st;
  if (!back) return back;
  return written;
}

Result<std::vector<BufferLine>> LineBuffer::postingLines(const std::string& tipo, const std::string& numero) {
  WorkArea* live = this->live();
  if (!live) return notOpen();
  WorkArea& a = *live;
  const Fields& f = *f_;
  // Natural order first: the index order would move the lines being renumbered.
  auto renumber = [&]() -> Status {
    ORV_RETURN_IF_ERROR(a.setOrder(0));
    bool changed = false;
    for (Status st = a.goTop(); !a.eof(); st = a.skip(1)) {
      ORV_RETURN_IF_ERROR(st);
      if (a.deleted()) continue;
      // Lines already carrying this type and number are not rewritten; the flush happens only if a
      // line changed.
      if (sameText(text(a, f.tipo), tipo) && sameText(text(a, f.numero), numero)) continue;
      ORV_RETURN_IF_ERROR(put(a, f.tipo, Value(tipo)));
      ORV_RETURN_IF_ERROR(put(a, f.numero, Value(numero)));
      changed = true;
    }
    return changed ? a.flush() : Status::ok();
  };
  Status st = renumber();
  Status back = a.setOrder(kBufferTag);
  // Both errors are returned only after the index order has been reselected.
  ORV_RETURN_IF_ERROR(st);
  ORV_RETURN_IF_ERROR(back);
  std::vector<BufferLine> out;
  // The lines are collected in kBufferTag order; the area is left on the first line, not at its
  // earlier position.
  for (Status walk = a.goTop(); !a.eof(); walk = a.skip(1)) {
    ORV_RETURN_IF_ERROR(walk);
    if (!a.deleted()) out.push_back(readCurrent(a));
  }
  ORV_RETURN_IF_ERROR(a.goTop());
  return out;
}

}  // namespace orv::inventory
