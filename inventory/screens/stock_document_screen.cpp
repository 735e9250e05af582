// The inventory document screens: entries, exits, transfers, adjustments.
#include "inventory/screens/stock_document_screen.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/stock_document_functions.h"
#include "inventory/screens/document_fields.h"
#include "inventory/screens/finish_choice_dialog.h"
#include "inventory/screens/line_area.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/cell_format.h"
#include "ui/qt/elided_label.h"
#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::inventory {

using expr::Value;
using ui::qt::GridColumn;
using ui::qt::PictureLineEdit;

namespace {

StockDocumentScreen*& openScreen() {
  static StockDocumentScreen* screen = nullptr;
  return screen;
}

}  // namespace

StockDocumentScreen* StockDocumentScreen::current() { return openScreen(); }

StockDocumentScreen::StockDocumentScreen(datastore::Session& s, DocumentKind kind, QWidget* parent)
    : Screen(parent), s_(s), kind_(kind) {
  setWindowTitle(QString::fromUtf8(documentKindInfo(kind).title));
}

StockDocumentScreen::~StockDocumentScreen() {
  if (doc_) release();
}

void StockDocumentScreen::run(datastore::Session& s, DocumentKind kind, QWidget* parent) {
  StockDocumentScreen screen(s, kind, parent);
  screen.Screen::run();
}

bool StockDocumentScreen::load() {
  doc_ = StockDocument::open(s_, kind_, true);
  if (!doc_) return false;
  setScreenDocument(s_, doc_.get());
  openScreen() = this;
  build();
  showHeader();
  showLine();
  showTotals();
  setDefaultFocus(number_);
  return true;
}

void StockDocumentScreen::release() {
  if (!doc_) return;
  if (lines_) lines_->detach();
  setScreenDocument(s_, nullptr);
  if (openScreen() == this) openScreen() = nullptr;
  doc_.reset();
}

// --- building ------------------------------------------------------------------

void StockDocumentScreen::build() {
  const bool withParty = doc_->hasPartyField();
  number_ = pictureField(this, QStringLiteral("@!"));
  date_ = pictureField(this, QStringLiteral("99-99-9999"));
  observations_ = observationsBox(this, 2);

  auto* head = new QGroupBox(this);
  auto* hg = new QGridLayout(head);
  hg->addWidget(new QLabel(QStringLiteral("Número:"), head), 0, 0);
  hg->addWidget(number_, 0, 1);
  hg->addWidget(new QLabel(QStringLiteral("Fecha:"), head), 0, 2);
  hg->addWidget(date_, 0, 3);
  QWidget* lastHeader = nullptr;
  if (withParty) {
    party_ = pictureField(this, QStringLiteral("@!"));
    party_->installEventFilter(this);
    name_ = new ui::qt::ElidedLabel(this);
    hg->addWidget(new QLabel(QString::fromUtf8(doc_->info().partyLabel) + QStringLiteral(":"), head), 1, 0);
    hg->addWidget(party_, 1, 1);
    hg->addWidget(name_, 1, 2, 1, 3);
    lastHeader = party_;
  } else if (kind_ == DocumentKind::Transfer) {
    source_ = pictureField(this, QStringLiteral("@!"));
    destination_ = pictureField(this, QStringLiteral("@!"));
    hg->addWidget(new QLabel(QStringLiteral("Bodega origen:"), head), 1, 0);
    hg->addWidget(source_, 1, 1);
    hg->addWidget(new QLabel(QStringLiteral("Bodega destino:"), head), 1, 2);
    hg->addWidget(destination_, 1, 3);
    lastHeader = destination_;
  } else {
    source_ = pictureField(this, QStringLiteral("@!"));
    hg->addWidget(new QLabel(QStringLiteral("Bodega:"), head), 1, 0);
    hg->addWidget(source_, 1, 1);
    lastHeader = source_;
  }
  hg->addWidget(new QLabel(QStringLiteral("Observaciones:"), head), 2, 0);
  hg->addWidget(observations_, 2, 1, 1, 4);
  hg->setColumnStretch(4, 1);

  auto* fields = new QWidget(this);
  product_ = pictureField(fields, QStringLiteral("@!"));
  product_->installEventFilter(this);
  description_ = pictureField(fields, QStringLiteral("@!"));
  if (withParty) warehouse_ = pictureField(fields, QStringLiteral("@!"));
  quantity_ = pictureField(fields, QStringLiteral("9,999,999.99"));
  unit_ = new QLabel(fields);
  cost_ = pictureField(fields, QStringLiteral("99,999,999,999.99"));
  std::vector<std::pair<const char*, QWidget*>> lineFields = {{"Producto", product_}, {"Descripción", description_}};
  if (warehouse_) lineFields.push_back({"Bd", warehouse_});
  lineFields.push_back({"Cantidad", quantity_});
  lineFields.push_back({"Unidad", unit_});
  lineFields.push_back({kind_ == DocumentKind::Adjustment ? "Costo Unit. / Valor" : "Costo Unit.", cost_});
  layOutLineFields(fields, lineFields);

  LineArea::Setup setup;
  setup.columns = {GridColumn::field(QStringLiteral("CODIGO"), "NO_PARTE"),
                   GridColumn::field(QStringLiteral("DESCRIPCION"), "DESCRIP").withWidthChars(28)};
  if (withParty) setup.columns.push_back(GridColumn::field(QStringLiteral("BD"), "BOD"));
  setup.quantityColumn = static_cast<int>(setup.columns.size());
  setup.columns.push_back(
      GridColumn::field(QStringLiteral("CANTIDAD"), "CANTIDAD").withPicture(QStringLiteral("9,999,999.99")));
  setup.columns.push_back(GridColumn::field(QStringLiteral("UNIDAD"), "UNIDAD"));
  setup.columns.push_back(
      GridColumn::field(QStringLiteral("PR.UNIT"), "PRECI_UNI").withPicture(QStringLiteral("99,999,999.99")));
  setup.valueColumn = static_cast<int>(setup.columns.size());
  setup.columns.push_back(
      GridColumn::field(QStringLiteral("TOTAL"), "COSTO_TOT").withPicture(QStringLiteral("9,999,999,999.99")));
  lines_ = new LineArea(s_, doc_->entry(), fields, product_, std::move(setup), this);
  lines_->showLine = [this] { showLine(); };
  lines_->takeLine = [this] { return takeLine(); };

  total_ = amountLabel(this);
  auto* totals = amountsRow(this, {{"Total:", total_}});

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(head);
  layout->addWidget(lines_, 1);
  layout->addLayout(totals);

  nameAfterValues({{number_, "MNUMERO"},
                   {date_, "MEMISION"},
                   {party_, "MCODIGO"},
                   {observations_, "MOBSERVAC"},
                   {product_, "MNO_PARTE"},
                   {description_, "MDESCRIP"},
                   {warehouse_, "MBOD"},
                   {quantity_, "MCANTIDAD"},
                   {cost_, "MPRECI_UNI"},
                   {source_, kind_ == DocumentKind::Transfer ? "MBODSAL" : "MBOD"},
                   {destination_, "MBODENT"}});

  // Fields a kind of document lacks are null and left out.
  chainTabOrder({number_, date_, party_, source_, destination_, observations_, product_, description_, warehouse_,
                 quantity_, cost_});

  number_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MNUMERO", v);
    if (doc_->numberLeft()) return true;
    number_->setValue(s_.rt.vars().get("MNUMERO"), 8);
    return false;
  });
  date_->setValidation([this](const Value& v) {
    if (!v.isDate() || v.date().isEmpty()) return false;
    s_.rt.vars().set("MEMISION", v);
    doc_->dateLeft();
    lines_->refresh();
    return true;
  });
  auto openLines = [this] { QTimer::singleShot(0, lines_, [this] { lines_->openLine(); }); };
  if (party_) {
    party_->setValidation([this](const Value& v) {
      s_.rt.vars().set("MCODIGO", Value(expr::utf8::toUpper(v.isText() ? v.text() : std::string())));
      const bool ok = doc_->partyLeft();
      showHeader();
      if (ok) lines_->headerCompleted();
      lines_->refresh();
      return ok;
    });
  }
  if (kind_ == DocumentKind::Transfer) {
    source_->setValidation([this](const Value& v) {
      s_.rt.vars().set("MBODSAL", v);
      return CHECKLASBOD(s_, v.isText() ? v.text() : std::string());
    });
    destination_->setValidation([this](const Value& v) {
      s_.rt.vars().set("MBODENT", v);
      if (!doc_->warehousesLeft()) return false;
      lines_->headerCompleted();
      return true;
    });
  } else if (source_) {
    source_->setValidation([this](const Value& v) {
      s_.rt.vars().set("MBOD", v);
      if (!doc_->warehousesLeft()) return false;
      lines_->headerCompleted();
      return true;
    });
  }
  connect(static_cast<PictureLineEdit*>(lastHeader), &PictureLineEdit::committed, this, openLines);
  keepObservations(s_, observations_, "MOBSERVAC", 120);

  product_->setValidation([this](const Value& v) {
    s_.rt.vars().set("MNO_PARTE", v);
    const bool ok = doc_->productLeft();
    if (!ok) product_->setValue(Value(std::string(20, ' ')), 20);
    return ok;
  });
  connect(product_, &PictureLineEdit::committed, this, [this] { showLine(); });
  keepValue(s_, description_, "MDESCRIP");
  if (warehouse_)
    warehouse_->setValidation([this](const Value& v) {
      s_.rt.vars().set("MBOD", v);
      return doc_->warehouseLeft();
    });
  keepValue(s_, quantity_, "MCANTIDAD");
  keepValue(s_, cost_, "MPRECI_UNI");

  connect(lines_, &LineArea::linesChanged, this, &StockDocumentScreen::showTotals);
  connect(lines_, &LineArea::finishRequested, this, [this] {
    escapePressed_ = false;
    reject();
  });
  lines_->updateControls();
}

// --- values shown ------------------------------------------------------------------

void StockDocumentScreen::showHeader() {
  auto& vars = s_.rt.vars();
  number_->setValue(vars.get("MNUMERO"), 8);
  date_->setValue(vars.get("MEMISION"));
  if (party_) {
    party_->setValue(vars.get("MCODIGO"), 8);
    static_cast<ui::qt::ElidedLabel*>(name_)->setFullText(valueText(s_, "MEMPRESA"));
  }
  if (kind_ == DocumentKind::Transfer) {
    source_->setValue(vars.get("MBODSAL"), 1);
    destination_->setValue(vars.get("MBODENT"), 1);
  } else if (source_) {
    source_->setValue(vars.get("MBOD"), 1);
  }
  showObservations(s_, observations_, "MOBSERVAC");
}

void StockDocumentScreen::showLine() {
  auto& vars = s_.rt.vars();
  auto number = [this](const char* name) { return valueNumber(s_, name); };
  product_->setValue(vars.get("MNO_PARTE"), 20);
  description_->setValue(vars.get("MDESCRIP"), 40);
  if (warehouse_) warehouse_->setValue(vars.get("MBOD"), 1);
  quantity_->setValue(Value(number("MCANTIDAD")), 12, 2);
  unit_->setText(valueText(s_, "MUNIDAD"));
  cost_->setValue(Value(number("MPRECI_UNI")), 17, 2);
}

void StockDocumentScreen::showTotals() { showAmounts(s_, {{total_, "NSUMFAC"}}); }

bool StockDocumentScreen::takeLine() { return commitFocusedLineField(this, *lines_); }

// --- events ------------------------------------------------------------------

bool StockDocumentScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4 &&
      (watched == party_ || watched == product_) && s_.rt.functions().contains("KBCONTRA")) {
    const bool party = watched == party_;
    pickIntoField(s_, static_cast<PictureLineEdit*>(watched), party ? "MCODIGO" : "MNO_PARTE", party ? 8 : 20);
    return true;
  }
  return Screen::eventFilter(watched, event);
}

void StockDocumentScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) escapePressed_ = true;
  Screen::keyPressEvent(event);
}

void StockDocumentScreen::reject() {
  if (!doc_) {
    Screen::reject();
    return;
  }
  const bool escape = escapePressed_;
  escapePressed_ = false;
  switch (lines_->closeRequest(escape)) {
    case CloseDecision::Stay:
      return;
    case CloseDecision::Close:
      Screen::reject();
      return;
    case CloseDecision::Finish:
      if (finishDialog()) Screen::reject();
      return;
  }
}

bool StockDocumentScreen::finishDialog() {
  const int choice = FinishChoiceDialog::ask(
      QStringLiteral("Terminar Documento"),
      {QStringLiteral("&Registrar"), QStringLiteral("&Imprimir"), QStringLiteral("R&etomar"), QStringLiteral("&Abandonar")},
      doc_->buffer().count() > 0, 1, this);
  return finishWith(static_cast<DocumentChoice>(choice));
}

bool StockDocumentScreen::finishWith(DocumentChoice choice) {
  switch (choice) {
    case DocumentChoice::None:
    case DocumentChoice::Resume:
      return false;
    case DocumentChoice::Abandon:
      return true;
    case DocumentChoice::Post:
    case DocumentChoice::PostAndPrint:
      break;
  }
  lines_->detach();
  const DocumentOutcome r = doc_->post(choice == DocumentChoice::PostAndPrint);
  if (r.posted) doc_->INIOTRINV();
  if (!doc_->buffer().isOpen()) return true;  // the buffer could not be made afresh (told)
  afterPosting();
  return false;
}

void StockDocumentScreen::afterPosting() {
  lines_->reattach();
  if (doc_->buffer().count() > 0) lines_->headerCompleted();  // a failed posting keeps its header and lines
  showHeader();
  showLine();
  showTotals();
  number_->setFocus(Qt::OtherFocusReason);
}

}  // namespace orv::inventory
