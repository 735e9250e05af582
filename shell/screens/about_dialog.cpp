// The about box.
#include "shell/screens/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/screens/panel_icons.h"

namespace orv::shell {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Otros Productos Orvanex"));
  auto* logo = new QLabel(this);
  // The emblem is drawn at 64 pixels for the dialog's device pixel ratio, so it stays sharp on
  // high-density screens.
  logo->setPixmap(drawShellPicture(ShellPicture::Emblem, 64, devicePixelRatioF()));
  auto* text = new QLabel(this);
  // Rich text is set explicitly so the heading, line breaks and list are rendered rather than
  // shown as tags.
  text->setTextFormat(Qt::RichText);
  text->setText(QStringLiteral(
      "<h3>Orvanex Desk</h3>"
      "<p>Sistema Administrativo para pequeñas empresas:<br>"
      "contabilidad, facturación, punto de venta e inventarios,<br>"
      "con varias empresas y varias terminales.</p>"
      "<p>De la misma familia:</p>"
      "<ul><li>Orvanex POS: punto de venta para tiendas y almacenes</li>"
      "<li>Orvanex Nómina: liquidación de nómina y prestaciones</li>"
      "<li>Orvanex Producción: órdenes de producción y costos</li></ul>"));
  auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
  // As the default button it takes Enter, which closes the dialog through accept.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(logo, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  // Passing the dialog installs this layout on it. The row layout added next becomes its child,
  // and every widget has the dialog as parent, so all are deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace orv::shell
