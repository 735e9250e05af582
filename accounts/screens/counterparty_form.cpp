// DATOSCLIENTES: the counterparty's form.
#include "accounts/screens/counterparty_form.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "accounts/logic/account_form.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/screens/general_page.h"
#include "accounts/screens/other_movements_page.h"
#include "accounts/screens/receipts_page.h"
#include "accounts/screens/statement_page.h"
#include "datastore/logic/session.h"
#include "numbering/logic/document_sequences.h"
#include "ui/qt/qt_text.h"

namespace orv::accounts {

CounterpartyForm::CounterpartyForm(CounterpartyRegister& reg, char mode, std::unique_ptr<AccountForm> account,
                                   QWidget* parent)
    : QDialog(parent), reg_(reg), account_(std::move(account)) {
  datastore::Session& s = reg.session();
  setWindowTitle(ui::qt::toQt(reg.formTitle(mode)));
  pages_ = new QTabWidget(this);
  general_ = new GeneralPage(reg, mode, pages_);
  statement_ = new StatementPage(s, *account_, pages_);
  receipts_ = new ReceiptsPage(s, *account_, pages_);
  other_ = new OtherMovementsPage(s, *account_, pages_);
  pages_->addTab(general_, QStringLiteral("&Datos Generales"));
  pages_->addTab(statement_, QStringLiteral("&Estado de Cuenta"));
  pages_->addTab(receipts_, isClients(reg.kind()) ? QStringLiteral("&Registro Cobros")
                                                  : QStringLiteral("&Registro Pagos"));
  pages_->addTab(other_, QStringLiteral("&Otros Movimientos"));
  // Tabs 1 to 3 are the statement, receipts and other-movements pages. In mode 'N' they stay
  // disabled, because the new counterparty has no account yet.
  for (int i = 1; i < 4; ++i) pages_->setTabEnabled(i, mode != 'N');
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);

  // Saving the first page ends the dialog as accepted. This is how run() learns that the
  // counterparty was saved; every other way out rejects.
  connect(general_, &GeneralPage::saved, this, &QDialog::accept);
  connect(general_, &GeneralPage::cancelled, this, &QDialog::reject);
  connect(statement_, &StatementPage::closeRequested, this, &QDialog::reject);
  connect(other_, &OtherMovementsPage::closeRequested, this, &QDialog::reject);
  // A change posted from any account page refreshes all three pages, so a receipt or note shows at
  // once in the statement and in the applies-to choices.
  connect(statement_, &StatementPage::accountChanged, this, &CounterpartyForm::refreshAccount);
  connect(receipts_, &ReceiptsPage::accountChanged, this, &CounterpartyForm::refreshAccount);
  connect(other_, &OtherMovementsPage::accountChanged, this, &CounterpartyForm::refreshAccount);
  // The receipts page has no close request of its own. It can only switch the folder to the
  // statement tab.
  connect(receipts_, &ReceiptsPage::showStatement, this, [this] { pages_->setCurrentWidget(statement_); });
  general_->setFocus();
}

// Out of line so that unique_ptr<AccountForm> is destroyed where AccountForm is a complete type.
CounterpartyForm::~CounterpartyForm() = default;

void CounterpartyForm::refreshAccount() {
  statement_->refresh();
  receipts_->refresh();
  other_->refreshChoices();
}

bool CounterpartyForm::run(CounterpartyRegister& reg, char mode, QWidget* parent) {
  datastore::Session& s = reg.session();
  // ALERTDOC is checked before anything is prepared. When it fails, no form opens and run reports
  // false.
  if (!numbering::ALERTDOC(s)) return false;
  reg.prepareForm(mode);
  // The register is prepared for the mode first. The account is then opened with an empty code for
  // a new counterparty, and with the current code otherwise.
  auto account = AccountForm::open(s, reg.kind(), mode == 'N' ? std::string() : reg.currentCode(), reg.movements());
  // Failing to open the account aborts the form as if it had been cancelled.
  if (!account) return false;
  CounterpartyForm form(reg, mode, std::move(*account), parent);
  return form.exec() == QDialog::Accepted;
}

}  // namespace orv::accounts
