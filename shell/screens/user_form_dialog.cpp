// The form of one user.
#include "shell/screens/user_form_dialog.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "datastore/logic/session.h"
#include "shell/logic/company_choices.h"
#include "shell/logic/password_hash.h"
#include "shell/logic/user_editor.h"
#include "tables/work_area.h"
#include "ui/qt/qt_text.h"

namespace orv::shell {
namespace {

// Yields the field's trimmed text, or an empty string when the field is absent or not text, so a
// missing NOMBRE or CAMINO leaves the input blank instead of failing.
QString fieldText(tables::WorkArea& a, const char* field)
{
  auto v = a.get(field);
  return v && v->isText() ? ui::qt::toQt(v->text()).trimmed() : QString();
}

// Upper case as the user types.
void upperCase(QLineEdit* edit)
{
  // textEdited fires only on typing, not on setText, so the upper-casing below does not retrigger
  // itself; the cursor position is saved and restored because setText moves the cursor to the end.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
    const int pos = edit->cursorPosition();
    edit->setText(t.toUpper());
    edit->setCursorPosition(pos);
  });
}

}  // namespace

UserFormDialog::UserFormDialog(datastore::Session& s, UserEditor& editor, Mode mode, QWidget* parent)
    : QDialog(parent), s_(s), editor_(editor), mode_(mode)
{
  setWindowTitle(QStringLiteral("Datos del Usuario"));
  code_ = new QLineEdit(this);
  code_->setMaxLength(10);
  // The code is shown in clear only while it is being edited and masked otherwise.
  code_->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  upperCase(code_);
  name_ = new QLineEdit(this);
  name_->setMaxLength(40);
  upperCase(name_);
  company_ = new QLineEdit(this);
  company_->setMaxLength(30);
  // Read-only, so the company can only be set by pickCompany; the event filter watches this field
  // for leaving by Tab.
  company_->setReadOnly(true);
  company_->installEventFilter(this);
  auto* pick = new QToolButton(this);
  pick->setText(QStringLiteral("..."));
  pick->setToolTip(QStringLiteral("Seleccione una empresa"));
  auto* companyRow = new QHBoxLayout;
  companyRow->addWidget(company_, 1);
  companyRow->addWidget(pick);
  save_ = new QPushButton(QStringLiteral("&Grabar"), this);
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Código"), code_);
  form->addRow(QStringLiteral("Nombre"), name_);
  form->addRow(QStringLiteral("Empresa"), companyRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // In Modify mode the code field holds asterisks and is disabled, so only the name and company
  // can change; both start from the editor's buffer row.
  if (mode_ == Mode::Modify) {
    tables::WorkArea& a = editor_.buffer();
    code_->setText(QStringLiteral("**********"));
    code_->setEnabled(false);
    name_->setText(fieldText(a, "NOMBRE"));
    company_->setText(fieldText(a, "CAMINO"));
  }
  connect(pick, &QToolButton::clicked, this, &UserFormDialog::pickCompany);
  connect(save_, &QPushButton::clicked, this, &UserFormDialog::save);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool UserFormDialog::eventFilter(QObject* watched, QEvent* event)
{
  // Only leaving with Tab or Shift+Tab opens the chooser; a mouse click elsewhere does not. The
  // event still goes on to the base filter.
  if (watched == company_ && event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
      pickCompany();
  }
  return QDialog::eventFilter(watched, event);
}

bool UserFormDialog::pickCompany()
{
  // A failure to read the register is shown as a stop message and an empty register as
  // information; both return false and leave the field as it was.
  auto choices = companyChoices(s_);
  if (!choices) {
    s_.ui.message(choices.status().message(), "Error.....", ui::Icon::Stop);
    return false;
  }
  if (choices->empty()) {
    s_.ui.message("No hay empresas registradas todavía.", "Atención.....", ui::Icon::Information);
    return false;
  }
  std::vector<std::vector<std::string>> rows;
  // The chooser opens on the row whose userFolder equals the field's text, so in Modify mode the
  // stored company is preselected; it opens on row 0 when nothing matches.
  int initial = 0;
  for (std::size_t i = 0; i < choices->size(); ++i) {
    rows.push_back({(*choices)[i].empresa, (*choices)[i].camino});
    if (userFolder((*choices)[i]) == ui::qt::fromQt(company_->text()))
      initial = static_cast<int>(i);
  }
  const int chosen = s_.ui.choose("Seleccione una empresa", {"EMPRESA", "PATH"}, rows, initial);
  // A negative index means the chooser was closed without a choice; the field keeps its value.
  if (chosen < 0)
    return false;
  // The field stores userFolder of the chosen entry, the same value compared above, so reopening
  // the chooser finds it again.
  company_->setText(ui::qt::toQt(userFolder((*choices)[static_cast<std::size_t>(chosen)])));
  return true;
}

bool UserFormDialog::save()
{
  const std::string name = ui::qt::fromQt(name_->text());
  const std::string company = ui::qt::fromQt(company_->text());
  std::string problem;
  if (mode_ == Mode::New) {
    // The code is copied out, then the input is overwritten with spaces and cleared before
    // addUser, so the typed code does not stay in the widget, whether or not the save succeeds.
    std::string code = ui::qt::fromQt(code_->text());
    code_->setText(QString(code_->text().size(), QLatin1Char(' ')));
    code_->clear();
    problem = editor_.addUser(code, name, company);
  } else {
    problem = editor_.modifyUser(name, company);
  }
  // A non-empty text is a refusal: it is shown as a warning and focus goes to the company field
  // for the empty-company message, otherwise to the code field.
  if (!problem.empty()) {
    s_.ui.message(problem, "Atención.....", ui::Icon::Warning);
    (problem == kEmptyCompanyText ? company_ : code_)->setFocus();
    return false;
  }
  // Accepted tells the caller the editor's copy was changed.
  accept();
  return true;
}

}  // namespace orv::shell
