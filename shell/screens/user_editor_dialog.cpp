// The user and rights editor dialog.
#include "shell/screens/user_editor_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "datastore/logic/session.h"
#include "shell/logic/user_editor.h"
#include "ui/qt/work_area_source.h"
#include "shell/screens/panel_icons.h"
#include "shell/screens/user_form_dialog.h"
#include "tables/work_area.h"
#include "ui/qt/array_grid.h"
#include "ui/qt/browse_grid.h"
#include "ui/qt/qt_text.h"

namespace orv::shell {
namespace {

std::string fieldText(ui::qt::RowSource& row, const char* field)
{
  expr::Value v = row.value(row.fieldIndex(field));
  return v.isText() ? v.text() : std::string();
}

}  // namespace

UserEditorDialog::UserEditorDialog(datastore::Session& s, UserEditor& editor, QWidget* parent)
    : QDialog(parent), s_(s), editor_(editor), source_(std::make_unique<ui::qt::WorkAreaSource>(editor.buffer()))
{
  setWindowTitle(QStringLiteral("Control de Claves por Usuario"));
  setWindowIcon(shellIcon(ShellPicture::Keys));
  users_ = new ui::qt::BrowseGrid(this);
  users_->setColumns({ui::qt::GridColumn::field(QStringLiteral("Usuario"), "NOMBRE").withWidth(260),
                      ui::qt::GridColumn::computed(QStringLiteral("Path"), [](ui::qt::RowSource& r) {
                        const std::string c = fieldText(r, "CAMINO");
                        return expr::Value(c.substr(0, c.find('\\')));
                      }).withWidth(90)});
  users_->setSource(source_.get());
  users_->setMinimumSize(380, 260);

  group_ = new QComboBox(this);
  for (const auto& g : rightsGroupChoices())
    group_->addItem(ui::qt::toQt(g));
  category_ = new QComboBox(this);
  for (const auto& c : utilityCategories())
    category_->addItem(ui::qt::toQt(c));
  category_->setEnabled(false);

  rights_ = new ui::qt::ArrayGrid(this);
  rights_->setColumns({ui::qt::GridColumn::element(QStringLiteral("Actividad"), 0).withWidth(300),
                       ui::qt::GridColumn::element(QStringLiteral("Perm"), 1).withWidth(50)});
  rights_->setRowColors([](ui::qt::RowSource& r) {
    const expr::Value mark = r.value(1);
    const std::string m = mark.isText() ? mark.text() : std::string();
    if (m == "Si")
      return ui::qt::RowColors{QColor(20, 70, 20), QColor(214, 240, 214)};
    if (m == "No")
      return ui::qt::RowColors{QColor(120, 20, 20), QColor(248, 214, 210)};
    return ui::qt::RowColors{};
  });
  rights_->setMinimumSize(380, 260);

  auto* add = new QPushButton(QStringLiteral("&Nuevo"), this);
  auto* modify = new QPushButton(QStringLiteral("&Modificar"), this);
  auto* remove = new QPushButton(QStringLiteral("&Baja"), this);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  for (QPushButton* b : {add, modify, remove, exit})
    b->setAutoDefault(false);

  auto* choices = new QHBoxLayout;
  choices->addWidget(group_, 1);
  choices->addWidget(category_, 1);
  auto* grids = new QGridLayout;
  grids->addWidget(new QLabel(QStringLiteral("Usuarios"), this), 0, 0);
  grids->addLayout(choices, 0, 1);
  grids->addWidget(users_, 1, 0);
  grids->addWidget(rights_, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {add, modify, remove, exit})
    buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grids);
  layout->addLayout(buttons);

  connect(users_, &ui::qt::BrowseGrid::currentRowChanged, this, &UserEditorDialog::refreshRights);
  connect(users_, &ui::qt::BrowseGrid::activated, this, &UserEditorDialog::modifyUser);
  connect(rights_, &ui::qt::BrowseGrid::activated, this, &UserEditorDialog::flipCurrentRight);
  connect(group_, &QComboBox::currentIndexChanged, this, [this](int i) {
    category_->setEnabled(i == 8);
    refreshRights();
  });
  connect(category_, &QComboBox::currentIndexChanged, this, &UserEditorDialog::refreshRights);
  connect(add, &QPushButton::clicked, this, &UserEditorDialog::newUser);
  connect(modify, &QPushButton::clicked, this, &UserEditorDialog::modifyUser);
  connect(remove, &QPushButton::clicked, this, &UserEditorDialog::deleteUser);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  users_->refresh();
  refreshRights();
}

UserEditorDialog::~UserEditorDialog()
{
  users_->setSource(nullptr);
}

std::vector<GatedEntry> UserEditorDialog::shownEntries() const
{
  return catalogEntriesFor(group_->currentIndex() + 1, category_->currentIndex() + 1);
}

void UserEditorDialog::refreshRights()
{
  std::vector<ui::qt::ValueRow> rows;
  if (editor_.hasUsers()) {
    for (const GatedEntry& e : shownEntries())
      rows.push_back({expr::Value(e.label), expr::Value(editor_.rightMark(e))});
  } else {
    rows.push_back({expr::Value(""), expr::Value("")});
  }
  rights_->setRows(std::move(rows));
  rights_->refresh();
}

void UserEditorDialog::flipCurrentRight()
{
  const auto entries = shownEntries();
  const int row = rights_->currentIndex();
  if (row < 0 || row >= static_cast<int>(entries.size()))
    return;
  if (editor_.flipRight(entries[static_cast<std::size_t>(row)]))
    refreshRights();
}

void UserEditorDialog::newUser()
{
  UserFormDialog form(s_, editor_, UserFormDialog::Mode::New, this);
  if (form.exec() == QDialog::Accepted) {
    users_->refresh();
    refreshRights();
  }
}

void UserEditorDialog::modifyUser()
{
  if (!editor_.hasUsers() || editor_.buffer().eof())
    return;
  UserFormDialog form(s_, editor_, UserFormDialog::Mode::Modify, this);
  if (form.exec() == QDialog::Accepted) {
    users_->refreshCurrentRow();
    refreshRights();
  }
}

void UserEditorDialog::deleteUser()
{
  if (!editor_.hasUsers() || editor_.buffer().eof())
    return;
  auto name = editor_.buffer().get("NOMBRE");
  std::string who = name && name->isText() ? name->text() : std::string();
  while (!who.empty() && who.back() == ' ')
    who.pop_back();
  const int answer = s_.ui.ask("¿ Seguro desea dar de baja al Usuario  " + who + " ?", "Atención....",
                               {"  &No  ", "  &Si  "}, ui::Icon::Question);
  if (answer != 1)
    return;
  if (auto st = editor_.deleteUser(); !st)
    s_.ui.message(st.message(), "Error.....", ui::Icon::Stop);
  users_->refresh();
  refreshRights();
}

void UserEditorDialog::run(datastore::Session& s, QWidget* parent)
{
  auto editor = UserEditor::open(s);
  while (!editor && editor.status().isBusy()) {
    ui::KBBELL(s.ui);
    if (ui::DECIS(s.ui, "FICHERO Saclaves NO ESTA DISPONIBLE. ¿ Desea reintentar ?") != "S")
      return;
    editor = UserEditor::open(s);
  }
  if (!editor) {
    s.ui.message(editor.status().message(), "Error.....", ui::Icon::Stop);
    return;
  }
  int answer = -1;
  for (;;) {
    {
      UserEditorDialog dialog(s, **editor, parent);
      dialog.exec();  // "&Salir", Escape and the window's close button alike
    }
    if (!(*editor)->changed()) {
      (*editor)->discard();
      return;
    }
    ui::KBBELL(s.ui);
    answer = s.ui.ask(kSaveSecurityQuestion, "Atención.....", {"  &Grabar  ", " &Cancelar "}, ui::Icon::Question);
    // Only " &Cancelar " drops the changes: a question closed without an
    // answer goes back to the editor with everything as it was.
    if (answer >= 0)
      break;
  }
  if (answer != 0) {
    (*editor)->discard();
    return;
  }
  if (auto st = (*editor)->save(&s.rt); !st)
    s.ui.message(st.message(), "Error.....", ui::Icon::Stop);
}

}  // namespace orv::shell
